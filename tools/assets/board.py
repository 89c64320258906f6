"""The playing surface: board, move markers, clocks and the captured-piece strips."""

import random

from PIL import Image, ImageChops, ImageDraw

import palette
import pieces
from draw import Art, mix

SQUARE = 90
BOARD = SQUARE * 8

LIGHT_SQUARE = (240, 214, 168)
DARK_SQUARE = (160, 104, 64)
GRAIN_DEPTH = 0.1  # how far the grain darkens or lightens a square

GAUGE_SIZE = (720, 13)
GAUGES = {
    "green": ((150, 236, 120), (60, 176, 70), (24, 110, 40)),
    "red": ((255, 150, 130), (226, 60, 50), (140, 20, 18)),
}

STRIP_SIZE = (720, 50)
# Captured-piece slots in the order of the count labels; each label sits at
# x = 300 + 70 k and its piece to its left.
STRIP_PIECES = ("pawn", "bishop", "knight", "rook", "queen")
STRIP_FIRST_LABEL_X = 300
STRIP_LABEL_STEP = 70
STRIP_ICON_OFFSET = 28


def grain(seed, horizontal):
    """A 90 x 90 field of wood streaks (0..255 around 128), the same on every run."""
    rng = random.Random(seed)
    small = Image.new("L", (5, 36))
    small.putdata([rng.randint(60, 196) for _ in range(5 * 36)])
    field = small.resize((SQUARE, SQUARE), Image.Resampling.BICUBIC)
    fine = Image.new("L", (3, 90))
    fine.putdata([rng.randint(90, 166) for _ in range(3 * 90)])
    field = ImageChops.add(field, fine.resize((SQUARE, SQUARE), Image.Resampling.BICUBIC), 2.0, -64)
    return field.transpose(Image.Transpose.ROTATE_90) if horizontal else field


def square_tile(colour, seed, horizontal):
    field = grain(seed, horizontal)
    dark = mix(colour, (0, 0, 0), GRAIN_DEPTH * 2)
    light = mix(colour, (255, 255, 255), GRAIN_DEPTH)
    tile = Image.composite(Image.new("RGB", field.size, light), Image.new("RGB", field.size, dark), field)
    return Image.blend(Image.new("RGB", field.size, colour), tile, 0.8)


def board():
    img = Image.new("RGB", (BOARD, BOARD))
    for row in range(8):
        for col in range(8):
            colour = LIGHT_SQUARE if (row + col) % 2 == 0 else DARK_SQUARE
            img.paste(square_tile(colour, row * 8 + col, (row + col) % 2 == 0), (col * SQUARE, row * SQUARE))
    art = Art(BOARD, BOARD, ss=1)
    art.img.paste(img)
    # A gentle light from the top left and a thin inlay round the edge.
    art.paint(art.full(), art.radial(BOARD * 0.3, BOARD * 0.25, BOARD * 1.1, (255, 250, 235), (40, 20, 10)), 0.12)
    edge = ImageChops.subtract(art.full(), art.rounded(3, 3, BOARD - 3, BOARD - 3, 0))
    art.paint(edge, palette.WOOD_DARK, 0.9)
    seams = art.new_mask()
    draw = ImageDraw.Draw(seams)
    for i in range(1, 8):
        draw.line((i * SQUARE, 0, i * SQUARE, BOARD), fill=255)
        draw.line((0, i * SQUARE, BOARD, i * SQUARE), fill=255)
    art.paint(seams, palette.WOOD_DARK, 0.25)
    return art.result().convert("RGB")


def target_marker():
    """White so the game can tint it: black for a quiet move, red for a capture,
    blue for castling, yellow for en passant."""
    art = Art(SQUARE, SQUARE)
    c = SQUARE / 2
    art.paint(art.ring(c, c, 40, 35), palette.WHITE, 0.6)
    art.glow(art.ellipse(c, c, 14), 3, palette.WHITE, 0.5)
    art.paint(art.ellipse(c, c, 14), palette.WHITE, 0.85)
    return art.result()


def last_move_marker():
    art = Art(SQUARE, SQUARE)
    frame = ImageChops.subtract(art.rounded(3, 3, 87, 87, 12), art.rounded(8, 8, 82, 82, 8))
    art.paint(art.rounded(5, 5, 85, 85, 10), palette.GOLD_LIGHT, 0.22)
    art.glow(frame, 3, palette.GOLD_LIGHT, 0.9)
    art.paint(frame, palette.GOLD)
    art.paint(ImageChops.subtract(art.rounded(3, 3, 87, 87, 12), art.rounded(4.5, 4.5, 85.5, 85.5, 11)),
              palette.GOLD_LIGHT)
    return art.result()


def gauge(colours):
    w, h = GAUGE_SIZE
    art = Art(w, h)
    top, middle, bottom = colours
    art.paint(art.full(), art.gradient([(0.0, top), (0.45, middle), (1.0, bottom)]))
    art.paint(art.rounded(0, 2, w, 4.5, 0), palette.WHITE, 0.35)
    return art.result()


def captured_strip():
    w, h = STRIP_SIZE
    art = Art(w, h)
    body = art.rounded(4, 3, w - 4, h - 3, 20)
    art.shadow(body, 0, 2, 3, opacity=0.5)
    art.paint(art.grow(body, 2), palette.WOOD_DARK)
    art.paint(body, art.gradient([(0.0, palette.PARCHMENT), (1.0, palette.SAND_DARK)], 3, h - 3))
    art.paint(art.rounded(104, 9, 240, h - 9, 14), palette.WOOD, 0.25)
    for k, name in enumerate(STRIP_PIECES):
        x = STRIP_FIRST_LABEL_X + STRIP_LABEL_STEP * k - STRIP_ICON_OFFSET
        art.paint(art.ellipse(x + 14, h / 2, 24, 17), palette.WOOD, 0.18)
        art.paste_centred(pieces.silhouette(name, 34, palette.WOOD_DARK), x, h / 2 - 1)
    return art.result()


def build(out):
    out.image("game/ingame_board.webp", board())
    out.image("game/ingame_piece_point.webp", target_marker())
    out.image("game/ingame_piece_select.webp", last_move_marker())
    for name, colours in GAUGES.items():
        out.image(f"game/ingame_timegage_{name}.webp", gauge(colours))
    out.image("game/ingame_piecelist.webp", captured_strip())
