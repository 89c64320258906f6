"""Chess pieces drawn from the DejaVu Sans chess glyphs. The solid glyph's outside,
flood-filled, gives the body; the cuts inside the glyph become the detail lines."""

from PIL import Image, ImageChops, ImageDraw

from draw import Art, font

PIECE_SIZE = 90
GLYPH_SIZE = 90
BASELINE = 83  # every piece stands on the same line, leaving room for its shadow

# Solid glyphs by piece name, in the order of the game's piece types.
GLYPHS = {
    "king": "\u265a",
    "queen": "\u265b",
    "rook": "\u265c",
    "bishop": "\u265d",
    "knight": "\u265e",
    "pawn": "\u265f",
}

# Body gradient (top, bottom), rim colour and width, detail line colour, per side.
# Each side stands out from one square colour by its body and from the other by its
# rim. Black's light rim is thin and its details are dark, or pieces with much
# outline for their size (the queen's crown) read as light ones.
SIDES = {
    "w": ((255, 253, 244), (220, 203, 172), (38, 30, 24), 2.2, (38, 30, 24)),
    "b": ((58, 64, 78), (10, 11, 16), (226, 214, 186), 1.4, (112, 120, 136)),
}


def glyph_masks(art, glyph):
    """(body, details) masks of a glyph standing on the baseline, centred across."""
    f = font("glyph", art.px(GLYPH_SIZE))
    ink = Image.new("L", (art.px(GLYPH_SIZE) * 2, art.px(GLYPH_SIZE) * 2), 0)
    ImageDraw.Draw(ink).text((art.px(GLYPH_SIZE) // 2, 0), glyph, font=f, fill=255)
    ink = ink.crop(ink.getbbox())
    shape = art.new_mask()
    shape.paste(ink, ((shape.width - ink.width) // 2, art.px(BASELINE) - ink.height))
    solid = shape.point(lambda v: 255 if v > 96 else 0)
    ImageDraw.floodfill(solid, (0, 0), 128)
    body = ImageChops.lighter(solid.point(lambda v: 0 if v == 128 else 255), shape)
    return body, ImageChops.subtract(body, shape)


def piece(side, name, size=PIECE_SIZE):
    """A piece of size x size pixels, drawn on the 90-pixel grid of the board."""
    art = Art(PIECE_SIZE, PIECE_SIZE, ss=max(4, 4 * size / PIECE_SIZE))
    top, bottom, rim, rim_width, line = SIDES[side]
    body, details = glyph_masks(art, GLYPHS[name])
    art.shadow(body, 1.5, 3.5, 3.0, opacity=0.55)
    art.paint(art.grow(body, rim_width), rim)
    bounds = body.getbbox()
    art.paint(body, art.gradient([(0.0, top), (1.0, bottom)], bounds[1] / art.ss, bounds[3] / art.ss))
    art.paint(details, line)
    return art.result(size / PIECE_SIZE)


def silhouette(name, size, colour):
    """A flat piece shape of size x size pixels, for tallies and decorations."""
    body, _ = glyph_masks(Art(PIECE_SIZE, PIECE_SIZE), GLYPHS[name])
    art = Art(size, size)
    art.paint(body.resize(art.img.size, Image.Resampling.LANCZOS), colour)
    return art.result()


def build(out):
    for side in SIDES:
        for name in GLYPHS:
            out.image(f"game/ingame_piece_{side}_{name}.webp", piece(side, name))
