"""Class emblems 1 (top) to 18 (bottom) and the pieces of the class ladder display.
Emblems grow in splendour up the ladder: bronze, silver and gold medals, then
shields that gain laurels, a sapphire face and at last a crown."""

import math
from functools import lru_cache

from PIL import Image, ImageChops

import palette
import widgets
from draw import Art, mix, star_points

EMBLEM = 120
INGAME_EMBLEM = 50
CLASSES = range(1, 19)

METALS = {
    "bronze": ((246, 192, 136), (160, 94, 46), (86, 46, 18)),
    "silver": ((250, 252, 255), (150, 162, 178), (70, 78, 92)),
    "gold": ((255, 236, 150), (206, 142, 28), (104, 64, 8)),
    "sapphire": ((150, 214, 255), (30, 84, 178), (14, 36, 90)),
    "royal": ((214, 150, 255), (98, 34, 168), (46, 12, 86)),
}

# Tiers from the bottom of the ladder: (lowest class of the tier, shape, face metal, rim metal, extras).
TIERS = [
    (16, "medal", "bronze", "bronze", ()),
    (13, "medal", "silver", "silver", ()),
    (10, "medal", "gold", "gold", ("ribbons",)),
    (7, "shield", "gold", "gold", ()),
    (4, "shield", "gold", "gold", ("laurel",)),
    (2, "shield", "sapphire", "gold", ("laurel", "star")),
    (1, "shield", "royal", "gold", ("laurel", "crown")),
]


def tier_of(level):
    """(tier, stars): the tier a class belongs to and its rank within the tier (1 = entry)."""
    for lowest, *tier in TIERS:
        if level >= lowest:
            top_of_tier = lowest + tier_span(lowest) - 1
            return tier, top_of_tier - level + 1
    raise ValueError(level)


def tier_span(lowest):
    lows = [t[0] for t in TIERS]
    i = lows.index(lowest)
    return (lows[i - 1] if i > 0 else 19) - lowest


def metal_fill(art, name, y0, y1):
    light, mid, _ = METALS[name]
    return art.gradient([(0.0, light), (0.55, mid), (1.0, mix(mid, (0, 0, 0), 0.25))], y0, y1)


def leaf(cx, cy, length, width, angle):
    a = math.radians(angle)
    ux, uy, vx, vy = math.cos(a), math.sin(a), -math.sin(a), math.cos(a)
    pts = []
    for i in range(13):
        t = i / 12
        along, off = (t - 0.5) * length, math.sin(t * math.pi) * width / 2
        pts.append((cx + ux * along + vx * off, cy + uy * along + vy * off))
    for i in range(12, -1, -1):
        t = i / 12
        along, off = (t - 0.5) * length, -math.sin(t * math.pi) * width / 2
        pts.append((cx + ux * along + vx * off, cy + uy * along + vy * off))
    return pts


def laurel(art, c):
    """Two branches curving up the emblem's sides, leaves pointing the way they grow."""
    radius, leaves = 50, 7
    for side in (-1, 1):
        path = []
        for i in range(leaves):
            t = i / (leaves - 1)
            theta = math.radians(120 + 105 * t) if side < 0 else math.radians(60 - 105 * t)
            x, y = c + radius * math.cos(theta), c + 6 + radius * math.sin(theta)
            dx, dy = -math.sin(theta) * -side, math.cos(theta) * -side
            path.append((x, y))
            for tilt in (-32, 32):
                angle = math.degrees(math.atan2(dy, dx)) + tilt
                a = math.radians(angle)
                length = 19 - 6 * t
                mask = art.polygon(leaf(x + math.cos(a) * length * 0.45, y + math.sin(a) * length * 0.45,
                                        length, 8.5 - 2 * t, angle))
                art.paint(art.grow(mask, 1.1), METALS["gold"][2])
                art.paint(mask, metal_fill(art, "gold", y - 9, y + 9))
        stem = art.lines(path, 2.2)
        art.paint(stem, METALS["gold"][2])


def ribbons(art, c):
    for side in (-1, 1):
        x = c + side * 18
        tail = art.polygon([(x - 11, c + 20), (x + 11, c + 20), (x + 11 + side * 8, c + 58),
                            (x + side * 4, c + 50), (x - 11 + side * 8, c + 58)])
        art.paint(art.grow(tail, 1.2), palette.NAVY_DEEP)
        art.paint(tail, palette.CORAL if side < 0 else palette.TEAL)


def crown(art, c):
    top = c - 56
    shape = art.polygon([(c - 24, top + 22), (c - 28, top + 2), (c - 13, top + 13), (c, top - 2),
                         (c + 13, top + 13), (c + 28, top + 2), (c + 24, top + 22)])
    art.paint(art.grow(shape, 1.4), METALS["gold"][2])
    art.paint(shape, metal_fill(art, "gold", top, top + 22))
    for x, y, colour in ((c - 28, top + 2, palette.CORAL), (c, top - 2, palette.AQUA), (c + 28, top + 2, palette.CORAL)):
        art.paint(art.ellipse(x, y, 3.6), colour)


def medal_shape(art, c, r):
    notches = []
    for i in range(48):
        a = math.radians(i * 7.5)
        rr = r if i % 2 == 0 else r - 2.5
        notches.append((c + rr * math.cos(a), c + rr * math.sin(a)))
    return art.polygon(notches)


def shield_shape(art, c, r):
    pts = [(c - r * 0.86, c - r * 0.78), (c, c - r * 0.98), (c + r * 0.86, c - r * 0.78)]
    for i in range(13):
        t = i / 12
        a = math.radians(t * 180)
        pts.append((c + r * 0.86 * math.cos(a), c - r * 0.1 + r * 1.05 * math.sin(a) * (0.9 + 0.1 * t)))
    return art.polygon(pts)


@lru_cache(maxsize=None)
def emblem(level):
    """Class emblem `level`, the same in every language (only its number is lettered);
    made once per process, so callers must not draw on it."""
    (shape, face, rim, extras), stars = tier_of(level)
    art = Art(EMBLEM, EMBLEM)
    c = EMBLEM / 2
    r = 40 if "laurel" in extras or "crown" in extras else 44
    if "ribbons" in extras:
        ribbons(art, c)
    if "laurel" in extras:
        laurel(art, c)
    if "crown" in extras or "star" in extras:
        art.glow(art.ellipse(c, c, r + 6), 8, METALS[face][0], 0.8)
    outline = medal_shape(art, c, r) if shape == "medal" else shield_shape(art, c, r)
    art.shadow(outline, 0, 2.5, 3, opacity=0.5)
    art.paint(art.grow(outline, 1.5), METALS[rim][2])
    art.paint(outline, metal_fill(art, rim, c - r, c + r))
    inner = medal_shape(art, c, r - 7) if shape == "medal" else shield_shape(art, c, r - 7)
    art.paint(art.grow(inner, 1.2), METALS[rim][2], 0.7)
    art.paint(inner, metal_fill(art, face, c - r, c + r))
    shine = ImageChops.multiply(inner, art.radial(c - 12, c - 18, r * 0.9, (255, 255, 255), (0, 0, 0)).convert("L"))
    art.paint(shine, palette.WHITE, 0.35)
    art.text(str(level), c, c - 2, 40 if level < 10 else 36, palette.WHITE, METALS[face][2], 3.2)
    for i in range(stars):
        x = c + (i - (stars - 1) / 2) * 13
        s = art.polygon(star_points(x, c + r - 15, 6, 2.6))
        art.paint(art.grow(s, 1), METALS[face][2])
        art.paint(s, palette.GOLD_LIGHT)
    if "star" in extras:
        s = art.polygon(star_points(c, c - r - 4, 13, 5.5))
        art.paint(art.grow(s, 1.4), METALS["gold"][2])
        art.paint(s, metal_fill(art, "gold", c - r - 17, c - r + 9))
    if "crown" in extras:
        crown(art, c)
    return art.result()


def chevron(left, filled, colour):
    """A class-progress arrow: an outline when empty, a bright fill when earned."""
    w, h = 28, 42
    art = Art(w, h)
    direction = -1 if left else 1
    tip, back = w / 2 + direction * 10, w / 2 - direction * 10
    pts = [(back, 4), (tip, h / 2), (back, h - 4), (back + direction * 8, h / 2)]
    mask = art.polygon(pts)
    if filled:
        art.glow(mask, 3, colour, 0.8)
        art.paint(art.grow(mask, 1.6), mix(colour, (0, 0, 0), 0.5))
        art.paint(mask, art.gradient([(0.0, mix(colour, (255, 255, 255), 0.45)), (1.0, colour)], 4, h - 4))
    else:
        art.paint(art.grow(mask, 1.6), palette.SLATE_DARK, 0.8)
        art.paint(mask, (205, 196, 176))
    return art.result()


def win_point():
    art = Art(14, 22)
    gem = art.polygon([(7, 1), (13, 8), (7, 21), (1, 8)])
    art.paint(art.grow(gem, 1), palette.GOLD_DARK)
    art.paint(gem, art.gradient([(0.0, palette.GOLD_LIGHT), (1.0, palette.GOLD)], 1, 21))
    art.paint(art.polygon([(7, 2), (11, 8), (7, 8)]), palette.WHITE, 0.6)
    return art.result()


def point_gauge():
    """The class 1 win-point track: a label on the left, then 30 slots of 16 pixels."""
    w, h = 560, 34
    art = Art(w, h)
    track = art.rounded(2, 3, w - 2, h - 3, 13)
    art.shadow(track, 0, 1.5, 2, opacity=0.4)
    art.paint(art.grow(track, 1.5), palette.NAVY_DEEP)
    art.paint(track, art.gradient([(0.0, palette.NAVY_DEEP), (1.0, palette.NAVY)], 3, h - 3))
    art.paint(art.rounded(4, 5, 66, h - 5, 11), palette.GOLD_DARK)
    art.text("PTS", 35, h / 2, 16, palette.WHITE, palette.NAVY_DEEP, 1.2, shadow=False)
    for i in range(30):
        x = 79 + 16 * i
        art.paint(art.rounded(x - 5, h / 2 - 7, x + 5, h / 2 + 7, 3), palette.SEA, 0.8)
    return art.result()


def class_text(level):
    return widgets.lettering(130, 40, f"Class {level}", 26, palette.WHITE, palette.NAVY_DEEP)


def start_button(level, skin, title, caption):
    """A starting-class choice: the emblem on the left, the class and its promise beside it."""
    w, h = 560, 200
    art = Art(w, h)
    x0, y0, x1, y1 = widgets.body_box(w, h)
    widgets.raised(art, x0, y0, x1, y1, 30, skin)
    badge = emblem(level).resize((140, 140), Image.Resampling.LANCZOS)
    art.paste_centred(badge, 100, (y0 + y1) / 2)
    outline = widgets.skin_colours(skin)[3]
    art.text(title, 350, (y0 + y1) / 2 - 26, 46, palette.WHITE, outline, 3.5)
    art.text(caption, 350, (y0 + y1) / 2 + 30, 24, palette.WHITE, outline, 2, max_width=330)
    return art.result()


def build(out):
    for level in CLASSES:
        big = emblem(level)
        out.image(f"main/main_class{level}.webp", big)
        out.image(f"game/ingame_class{level}.webp",
                  big.resize((INGAME_EMBLEM, INGAME_EMBLEM), Image.Resampling.LANCZOS))
        out.image(f"game/ingame_text_class{level}.webp", class_text(level))
    out.image("main/main_class_now.webp", widgets.pill(230, 42, "CURRENT CLASS", palette.TEAL))
    out.image("main/main_class_down.webp", widgets.pill(130, 36, "DOWN", palette.CORAL))
    out.image("main/main_class_up.webp", widgets.pill(130, 36, "UP", palette.GREEN))
    out.image("main/main_myclass_arrow_l.webp", chevron(True, False, palette.CORAL))
    out.image("main/main_myclass_arrow_r.webp", chevron(False, False, palette.GREEN))
    out.image("main/main_myclass_down.webp", chevron(True, True, palette.CORAL))
    out.image("main/main_myclass_up.webp", chevron(False, True, (110, 220, 90)))
    out.image("main/main_winningpoint.webp", win_point())
    out.image("main/main_winningpoint_gage.webp", point_gauge())
    out.image("popup/start/start_bt_class18.webp",
              start_button(18, "teal", "CLASS 18", "New to chess: climb from the bottom"))
    out.image("popup/start/start_bt_class10.webp",
              start_button(10, "gold", "CLASS 10", "Know your openings: start mid-ladder"))
