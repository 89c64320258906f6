"""The skeletal animations: parts drawn here, packed into two atlas pages (the pictures,
and the words, which every language has a copy of), and moved by keyframes in the
format of docs/animation-format.md (x, y in design units, y up)."""

import json
import math
import re

from PIL import Image, ImageChops

import palette
import words
from draw import Art, font, mix, star_points, text_mask, trim

ATLAS_IMAGE = "chess.png"
WORDS_IMAGE = "words.webp"
ATLAS_WIDTH = 2048
ATLAS_PADDING = 2
# Every language's words page has this size, so that each copy stands in for the
# page itself; the words are no wider than BANNER_TEXT_WIDTH, four to a row.
WORDS_PAGE_HEIGHT = 400

# Announcements over the board: words, fill gradient (top, bottom), plate tint, length.
BANNERS = {
    "text_castling": ("CASTLING", (palette.FOAM, palette.AQUA), (70, 190, 215), 1.3),
    "text_enpassant": ("EN PASSANT", (palette.FOAM, (110, 220, 170)), (80, 200, 160), 1.3),
    "text_promotion": ("PROMOTION", (palette.GOLD_LIGHT, palette.GOLD), (250, 200, 80), 1.3),
    "text_check": ("CHECK!", ((255, 236, 170), (255, 150, 40)), (255, 160, 60), 1.2),
    "text_checkmate": ("CHECKMATE", ((255, 214, 190), palette.CORAL), (230, 70, 60), 1.5),
    "text_stalemate": ("STALEMATE", (palette.FOAM, (150, 200, 230)), (120, 170, 215), 1.4),
    "text_draw": ("DRAW", (palette.FOAM, (170, 186, 210)), (150, 165, 190), 1.3),
    "text_overtime": ("TIME OVER", ((255, 214, 190), palette.CORAL), (230, 70, 60), 1.4),
}

PLATE_SIZE = (680, 120)  # the board is 720 wide
HEADLINE_WIDTH = 400  # inside the stars at the ends of the result bar
BANNER_TEXT_WIDTH = 480

# "result_winner" is the two-player game's: it must read for whichever player won
# (the picture under it shows who).
HEADLINES = {
    "result_win": ("YOU WIN", (palette.GOLD_LIGHT, palette.GOLD), palette.GOLD_LIGHT),
    "result_winner": ("WINNER!", (palette.GOLD_LIGHT, palette.GOLD), palette.GOLD_LIGHT),
    "result_lose": ("YOU LOSE", ((220, 228, 240), (130, 146, 170)), (120, 140, 180)),
    "result_draw": ("DRAW", (palette.FOAM, palette.AQUA), palette.AQUA),
}

TITLES = {"title_en": ("Tidemark", None), "title_ko": ("타이드마크", "ko"), "title_ja": ("タイドマーク", "ja")}
TITLE_WIDTH = 500  # clear of the exit button at the menu's top right

# Selection rings drawn round the set-up screen's buttons (colour cards 304 x 270,
# level cards 130 x 140): card size, corner radius, margin for the ring and its glow,
# and how much the ring swells as it pulses. The level cards stand 144 apart with the
# outer ones 72 from the screen's edges, so their ring keeps within 144 x 144 and only
# its brightness pulses.
CURSORS = {"set_cursor_large": (304, 270, 30, 12, 0.025), "set_cursor_small": (130, 140, 20, 7, 0.0)}


# Parts
def lettering(text, size, fill, lang=None, outline=palette.NAVY_DEEP, stroke=5.0, max_width=None):
    """A word with a gradient fill, a thick outline and a drop shadow, tightly cropped
    and no wider than max_width."""
    mask, _ = text_mask(text, size * 4, lang)
    w, h = mask.width // 4 + 24, mask.height // 4 + 24
    art = Art(w, h)
    placed = art.new_mask()
    placed.paste(mask, ((placed.width - mask.width) // 2, (placed.height - mask.height) // 2))
    edge = art.grow(placed, stroke)
    art.shadow(edge, 0, 4, 4, opacity=0.55)
    art.paint(edge, outline)
    art.paint(art.grow(placed, 1.2), mix(fill[1], (0, 0, 0), 0.35))
    top, bottom = bbox_rows(placed, art.ss)
    art.paint(placed, art.gradient([(0.0, fill[0]), (0.55, fill[0]), (1.0, fill[1])], top, bottom))
    word = trim(art.result(), pad=2)
    if max_width and word.width > max_width:
        word = word.resize((max_width, round(word.height * max_width / word.width)), Image.Resampling.LANCZOS)
    return word


def bbox_rows(mask, ss):
    box = mask.getbbox()
    return box[1] / ss, box[3] / ss


def plate():
    """A grey ribbon plate, tinted per announcement by the bone colour."""
    w, h = PLATE_SIZE
    art = Art(w, h)
    for side in (-1, 1):
        x_out = w / 2 + side * (w / 2 - 4)
        x_in = w / 2 + side * (w / 2 - 90)
        art.paint(art.polygon([(x_out, 30), (x_in, 30), (x_in, h - 12), (x_out, h - 12),
                               (x_out - side * 30, (30 + h - 12) / 2)]), (120, 120, 120), 0.9)
    face = art.rounded(60, 12, w - 60, h - 24, 20)
    art.shadow(face, 0, 4, 5, opacity=0.5)
    art.paint(art.grow(face, 3), (60, 60, 60))
    art.paint(face, art.gradient([(0.0, (255, 255, 255)), (0.5, (215, 215, 215)), (1.0, (150, 150, 150))], 12, h - 24))
    art.paint(art.rounded(72, 17, w - 72, (h - 24) * 0.5, 14), (255, 255, 255), 0.5)
    art.paint(ImageChops.subtract(art.rounded(68, 20, w - 68, h - 32, 14), art.rounded(70, 22, w - 70, h - 34, 13)),
              (255, 255, 255), 0.7)
    return art.result()


def soft_glow(w, h):
    art = Art(w, h, ss=1)
    art.glow(art.ellipse(w / 2, h / 2, w * 0.3, h * 0.3), min(w, h) * 0.16, (255, 255, 255))
    return art.result()


def ring(size, width):
    art = Art(size, size)
    c = size / 2
    shape = art.ring(c, c, c - 6, c - 6 - width)
    art.glow(shape, 3, (255, 255, 255), 0.8)
    art.paint(shape, (255, 255, 255))
    return art.result()


def spark(size):
    art = Art(size, size)
    c = size / 2
    art.glow(art.ellipse(c, c, size * 0.18), size * 0.1, (255, 255, 255), 0.9)
    art.paint(art.polygon(star_points(c, c, size * 0.48, size * 0.09, points=4)), (255, 255, 255))
    return art.result()


def rays(size, count):
    art = Art(size, size)
    c = size / 2
    beams = art.new_mask()
    for i in range(count):
        a = math.radians(i * 360 / count)
        spread = math.radians(360 / count * 0.22)
        pts = [(c, c), (c + c * math.cos(a - spread), c + c * math.sin(a - spread)),
               (c + c * math.cos(a + spread), c + c * math.sin(a + spread))]
        beams = ImageChops.lighter(beams, art.polygon(pts))
    fade = art.radial(c, c, c, (255, 255, 255), (0, 0, 0)).convert("L")
    art.paint(ImageChops.multiply(beams, fade), (255, 255, 255), 0.9)
    return art.result()


def cursor_ring(w, h, radius, margin):
    """The ring reaches half the margin past the card; its glow and corner stars stay
    inside the margin."""
    art = Art(w + 2 * margin, h + 2 * margin)
    m = margin
    out = margin / 2
    frame = ImageChops.subtract(art.rounded(m - out, m - out, m + w + out, m + h + out, radius + out),
                                art.rounded(m + 1, m + 1, m + w - 1, m + h - 1, radius))
    art.glow(frame, margin * 0.4, palette.GOLD_LIGHT, 1.0)
    art.paint(art.grow(frame, 1.2), palette.GOLD_DARK)
    art.paint(frame, art.gradient([(0.0, palette.GOLD_LIGHT), (1.0, palette.GOLD)], m - out, m + h + out))
    star = min(11, margin - 1)
    right, top = w + 2 * m - star, h + 2 * m - star
    for x, y in ((star, star), (right, star), (star, top), (right, top)):
        art.paint(art.polygon(star_points(x, y, star, star * 0.27, points=4)), palette.WHITE)
    return art.result()


def title_letters(text, lang):
    """The title as one piece per character, so each can bob on its own; returns the
    pieces with their centres' offsets from the word's centre."""
    kind = {"ko": "ko", "ja": "ja"}.get(lang, "latin")
    size = 112
    total = font(kind, size).getlength(text)
    if total > TITLE_WIDTH - 30:
        size = int(size * (TITLE_WIDTH - 30) / total)
        total = font(kind, size).getlength(text)
    measure = font(kind, size)
    pieces = []
    for i, character in enumerate(text):
        start, end = measure.getlength(text[:i]), measure.getlength(text[:i + 1])
        piece = lettering(character, size, (palette.GOLD_LIGHT, (240, 150, 40)), lang, stroke=6)
        pieces.append((piece, (start + end) / 2 - total / 2))
    return pieces


def title_wave(width):
    art = Art(width, 40)
    crest = [(x, 20 - 9 * math.sin(x / width * 2 * math.pi * 2)) for x in range(0, width + 1, 4)]
    art.paint(art.lines(crest, 7), palette.AQUA)
    art.paint(art.lines([(x, y + 9) for x, y in crest], 4), palette.FOAM, 0.7)
    mask = art.img.getchannel("A")
    fade = art.gradient([(0.0, (0, 0, 0)), (0.15, (255, 255, 255)), (0.85, (255, 255, 255)), (1.0, (0, 0, 0))],
                        horizontal=True).convert("L")
    art.img.putalpha(ImageChops.multiply(mask, fade))
    return art.result()


# Keyframes
def key(t, x=0.0, y=0.0, scale=1.0, rotation=0.0, alpha=1.0):
    return {"t": round(t, 3), "x": round(x, 2), "y": round(y, 2), "scale": round(scale, 3),
            "rotation": round(rotation, 2), "alpha": round(alpha, 3)}


def bone(region, keys, colour=None):
    entry = {"region": region, "keys": keys}
    if colour:
        entry["color"] = list(colour)
    return entry


def wave_keys(duration, samples, fn):
    """Keys sampled from fn(phase in 0..1) -> dict of key values, closing the loop."""
    return [key(duration * i / samples, **fn(i / samples)) for i in range(samples + 1)]


def banner_animation(region, tint, duration):
    hold = duration - 0.25
    bones = [
        bone("flash", [key(0, scale=0.2, alpha=0), key(0.12, scale=1.5, alpha=0.7), key(0.5, scale=2.3, alpha=0)], tint),
        bone("plate", [key(0, scale=0.3, alpha=0), key(0.18, scale=1.08, alpha=0.95), key(0.28, scale=1.0, alpha=0.95),
                       key(hold, alpha=0.95), key(duration, scale=1.05, alpha=0)], tint),
        bone(region, [key(0, scale=0.4, alpha=0), key(0.2, scale=1.15), key(0.32), key(hold),
                      key(duration, y=24, alpha=0)]),
    ]
    if region in ("text_checkmate", "text_promotion"):
        bones.insert(0, bone("rays", [key(0, scale=0.3, alpha=0), key(0.3, scale=1.2, rotation=20, alpha=0.55),
                                      key(hold, scale=1.3, rotation=60, alpha=0.45),
                                      key(duration, scale=1.4, rotation=70, alpha=0)], tint))
    if region == "text_overtime":
        shake = [key(0.32 + i * 0.04, x=(8 if i % 2 == 0 else -8) * (1 - i / 8)) for i in range(8)]
        bones[2]["keys"] = [key(0, scale=0.4, alpha=0), key(0.2, scale=1.15), key(0.3)] + shake + \
                           [key(0.7), key(hold), key(duration, y=24, alpha=0)]
    for x, y, t0 in ((-250, 34, 0.2), (256, -30, 0.32), (160, 50, 0.45)):
        bones.append(bone("spark", [key(0, x, y, 0.2, 0, 0), key(t0, x, y, 0.2, 0, 0),
                                    key(t0 + 0.15, x, y, 1.0, 45, 1), key(t0 + 0.4, x, y, 0.3, 90, 0)]))
    return {"duration": duration, "bones": bones}


def die_animation():
    duration = 0.5
    bones = [bone("flash", [key(0, scale=0.15, alpha=0.9), key(0.08, scale=0.45, alpha=0.9), key(0.35, scale=0.7, alpha=0)],
                  palette.GOLD_LIGHT),
             bone("ring", [key(0, scale=0.15, alpha=1), key(duration, scale=0.75, alpha=0)], palette.GOLD)]
    for i in range(6):
        a = math.radians(i * 60 + 30)
        bones.append(bone("spark", [key(0, scale=0.5), key(0.45, 36 * math.cos(a), 36 * math.sin(a), 0.15, 90, 0)],
                          palette.GOLD_LIGHT))
    return {"duration": duration, "bones": bones}


def headline_animation(region, tint, name):
    duration = 2.0
    if name == "result_lose":
        text_fn = lambda p: {"y": -3 * math.sin(p * 2 * math.pi), "scale": 1.0}
    else:
        text_fn = lambda p: {"scale": 1.0 + 0.045 * math.sin(p * 2 * math.pi)}
    bones = [bone("glow", wave_keys(duration, 8, lambda p: {"scale": 1.0 + 0.06 * math.sin(p * 2 * math.pi),
                                                            "alpha": 0.6 + 0.25 * math.sin(p * 2 * math.pi)}), tint)]
    if name in ("result_win", "result_winner"):
        # Twelve rays repeat every 30 degrees, so the turn loops without a jump.
        bones.insert(0, bone("rays", [key(0, scale=0.7, alpha=0.35), key(duration, scale=0.7, rotation=-30, alpha=0.35)],
                             palette.GOLD_LIGHT))
    bones.append(bone(region, wave_keys(duration, 8, text_fn)))
    if name != "result_lose":
        for x, y, t0 in ((-170, 30, 0.1), (180, 24, 0.8), (120, -34, 1.4)):
            bones.append(bone("spark", [key(0, x, y, 0.2, 0, 0), key(t0, x, y, 0.2, 0, 0), key(t0 + 0.2, x, y, 0.9, 45, 1),
                                        key(t0 + 0.5, x, y, 0.2, 90, 0), key(duration, x, y, 0.2, 90, 0)]))
    return {"duration": duration, "bones": bones}


def upgrade1_animation():
    duration = 1.0
    return {"duration": duration, "bones": [
        bone("rays", [key(0, scale=0.2, alpha=0), key(0.3, scale=0.9, rotation=40, alpha=0.9),
                      key(duration, scale=1.0, rotation=90, alpha=0.6)], palette.GOLD_LIGHT),
        bone("flash", [key(0, scale=0.2, alpha=0), key(0.15, scale=1.2, alpha=1), key(0.6, scale=1.4, alpha=0)],
             palette.GOLD_LIGHT),
        bone("ring", [key(0, scale=0.3, alpha=1), key(0.6, scale=1.9, alpha=0)], palette.GOLD),
        bone("classup", [key(0, scale=0.3, alpha=0), key(0.35, scale=1.2), key(0.5, scale=1.0), key(duration)]),
    ] + [bone("spark", [key(0, scale=0.3, alpha=0), key(0.2, scale=0.3, alpha=1),
                        key(0.8, 90 * math.cos(math.radians(a)), 90 * math.sin(math.radians(a)), 0.8, 180, 0)],
              palette.GOLD_LIGHT) for a in range(0, 360, 45)]}


def upgrade2_animation():
    duration = 1.2
    return {"duration": duration, "bones": [
        bone("rays", [key(0, scale=1.0, rotation=90, alpha=0.6), key(duration, scale=0.6, rotation=140, alpha=0)],
             palette.GOLD_LIGHT),
        bone("ring", [key(0, scale=0.85, alpha=0.9), key(0.5, scale=1.05, alpha=0.6), key(duration, scale=1.15, alpha=0)],
             palette.GOLD_LIGHT),
        bone("classup", [key(0), key(0.7, y=20), key(duration, y=70, scale=0.8, alpha=0)]),
    ] + [bone("spark", [key(0, x, y, 0.2, 0, 0), key(t0, x, y, 0.2, 0, 0), key(t0 + 0.2, x, y, 0.8, 45, 1),
                        key(t0 + 0.5, x, y, 0.2, 90, 0)])
         for x, y, t0 in ((-56, 40, 0.05), (60, 30, 0.25), (-40, -50, 0.45), (52, -44, 0.6))]}


def title_animation(name, pieces):
    duration = 3.0
    count = len(pieces)
    bones = [bone("title_glow", wave_keys(duration, 6, lambda p: {"scale": 1.0 + 0.04 * math.sin(p * 2 * math.pi),
                                                                   "alpha": 0.45 + 0.2 * math.sin(p * 2 * math.pi)}),
                  palette.AQUA),
             bone("title_wave", wave_keys(duration, 8, lambda p: {"x": 10 * math.sin(p * 2 * math.pi), "y": -58}))]
    for i, (_, offset) in enumerate(pieces):
        phase = i / count
        bones.append(bone(f"{name}_{i}", wave_keys(duration, 12, lambda p, o=offset, ph=phase: {
            "x": o, "y": 5 * math.sin((p - ph) * 2 * math.pi), "rotation": 2.0 * math.cos((p - ph) * 2 * math.pi)})))
    tip = pieces[-1][1] + 24
    bones.append(bone("spark", [key(0, tip, 36, 0.2, 0, 0), key(2.1, tip, 36, 0.2, 0, 0), key(2.35, tip, 36, 1.1, 60, 1),
                                key(2.7, tip, 36, 0.2, 120, 0), key(duration, tip, 36, 0.2, 120, 0)]))
    return {"duration": duration, "bones": bones}


def cursor_animation(region, swell):
    duration = 1.0
    return {"duration": duration, "bones": [bone(region, wave_keys(duration, 8, lambda p: {
        "scale": 1.0 + swell * (1 - math.cos(p * 2 * math.pi)) / 2, "alpha": 0.75 + 0.25 * (1 - math.cos(p * 2 * math.pi)) / 2}))]}


# Atlas
def pack(regions, height=None):
    """Shelf packing, tallest first, names breaking ties: the same layout every run;
    on a page of the given height, or as tall as needed."""
    order = sorted(regions, key=lambda name: (-regions[name].height, name))
    x = y = shelf = 0
    places = {}
    for name in order:
        w, h = regions[name].size
        if x + w + ATLAS_PADDING > ATLAS_WIDTH:
            x, y, shelf = 0, y + shelf + ATLAS_PADDING, 0
        places[name] = (x, y)
        x += w + ATLAS_PADDING
        shelf = max(shelf, h)
    if height is None:
        height = y + shelf
    elif y + shelf > height:
        raise ValueError(f"the words need {y + shelf} pixels of a page of {height}")
    sheet = Image.new("RGBA", (ATLAS_WIDTH, height), (0, 0, 0, 0))
    for name, (px, py) in places.items():
        sheet.paste(regions[name], (px, py))
    return sheet, places


def atlas_text(pages):
    """pages: (image name, regions, places) in page order."""
    lines = ["# Parts of the game's animations, packed by tools/assets/animations.py"]
    for image, regions, places in pages:
        lines.append(f"image {image}")
        for name in sorted(places):
            x, y = places[name]
            lines.append(f"region {name} {x} {y} {regions[name].width} {regions[name].height}")
    return "\n".join(lines) + "\n"


def json_text(document):
    """The animation document indented, with each keyframe and colour kept on one line."""
    text = json.dumps(document, indent=1, ensure_ascii=False)
    text = re.sub(r"\[\s+(\d+),\s+(\d+),\s+(\d+)\s+\]", r"[\1, \2, \3]", text)
    return re.sub(r'\{\s+("t"[^{}]*?)\s+\}', lambda m: "{" + re.sub(r"\s+", " ", m.group(1)) + "}", text) + "\n"


def word_regions():
    """The lettered parts, in the language in use."""
    regions = {"classup": lettering("CLASS UP!", 52, (palette.GOLD_LIGHT, palette.GOLD), max_width=BANNER_TEXT_WIDTH)}
    for name, (text, fill, _, _) in BANNERS.items():
        regions[name] = lettering(text, 76, fill, max_width=BANNER_TEXT_WIDTH)
    for name, (text, fill, _) in HEADLINES.items():
        regions[name.replace("result_", "headline_")] = lettering(text, 80, fill, max_width=HEADLINE_WIDTH)
    return regions


def picture_regions():
    return {"plate": plate(), "flash": soft_glow(200, 200), "glow": soft_glow(560, 180),
            "title_glow": soft_glow(600, 220), "ring": ring(140, 8), "spark": spark(48), "rays": rays(360, 12),
            "title_wave": title_wave(440)}


def build_language(out):
    """The current language's words page and the atlas that names it (the pictures
    stay the game's own page), when the language changed any word."""
    lettered = word_regions()
    if not words.take_translated():
        return
    words_page, word_places = pack(lettered, WORDS_PAGE_HEIGHT)
    # The pictures page is the game's own: its layout is the one drawn in English.
    lang = words.current()
    words.use(None)
    pictures, _ = picture_and_title_regions()
    words.use(lang)
    _, picture_places = pack(pictures)
    out.image("ani/" + WORDS_IMAGE, words_page, always=True)
    out.text("ani/chess.atlas", atlas_text([(ATLAS_IMAGE, pictures, picture_places),
                                            (WORDS_IMAGE, lettered, word_places)]))


def picture_and_title_regions():
    """The pictures page's parts and the title and cursor animations made with them."""
    regions = picture_regions()
    animations = {}
    for name, (text, lang) in TITLES.items():
        pieces = title_letters(text, lang)
        for i, (piece, _) in enumerate(pieces):
            regions[f"{name}_{i}"] = piece
        animations[name] = title_animation(name, pieces)
    for name, (w, h, radius, margin, swell) in CURSORS.items():
        region = name.replace("set_", "")
        regions[region] = cursor_ring(w, h, radius, margin)
        animations[name] = cursor_animation(region, swell)
    return regions, animations


def build(out):
    lettered = word_regions()
    regions, animations = picture_and_title_regions()
    for name, (_, _, tint, duration) in BANNERS.items():
        animations[name] = banner_animation(name, tint, duration)
    animations["ingame_die"] = die_animation()
    for name, (_, _, tint) in HEADLINES.items():
        animations[name] = headline_animation(name.replace("result_", "headline_"), tint, name)
    animations["result_upgrade1"] = upgrade1_animation()
    animations["result_upgrade2"] = upgrade2_animation()
    sheet, places = pack(regions)
    words_page, word_places = pack(lettered, WORDS_PAGE_HEIGHT)
    out.image("ani/" + ATLAS_IMAGE, sheet)
    out.image("ani/" + WORDS_IMAGE, words_page)
    out.text("ani/chess.atlas", atlas_text([(ATLAS_IMAGE, regions, places), (WORDS_IMAGE, lettered, word_places)]))
    document = {"version": 1, "animations": {name: animations[name] for name in sorted(animations)}}
    out.text("ani/chess.json", json_text(document))
