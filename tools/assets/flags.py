"""National flags of the countries the online waiting popup cycles through, simplified
to what still reads at 66 x 44 pixels, plus a neutral flag for an unknown country.
"na" is Namibia, its code in ISO 3166."""

import math

from PIL import ImageChops

import icons
from draw import Art, star_points

W, H = 66, 44

RED = (206, 17, 38)
BLUE = (0, 56, 147)
NAVY_BLUE = (1, 33, 105)
WHITE = (255, 255, 255)
YELLOW = (255, 205, 0)
GREEN = (0, 122, 61)
BLACK = (0, 0, 0)


def stripes(art, colours, vertical=False):
    n = len(colours)
    for i, colour in enumerate(colours):
        if vertical:
            art.paint(art.rounded(W * i / n, 0, W * (i + 1) / n, H, 0), colour)
        else:
            art.paint(art.rounded(0, H * i / n, W, H * (i + 1) / n, 0), colour)


def band(art, p0, p1, width):
    """A straight band of the given width between two points, running past the edges."""
    (x0, y0), (x1, y1) = p0, p1
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
    return art.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def star(art, cx, cy, r, colour, points=5, rotation=-90, inner=0.4):
    art.paint(art.polygon(star_points(cx, cy, r, r * inner, points, rotation)), colour)


def union_jack(art, w, h):
    """The Union flag in the rectangle (0, 0)-(w, h)."""
    clip = art.rounded(0, 0, w, h, 0)
    layer = Art(art.w, art.h, art.ss)
    layer.paint(clip, NAVY_BLUE)
    for p0, p1 in (((0, 0), (w, h)), ((0, h), (w, 0))):
        layer.paint(band(layer, p0, p1, h * 0.2), WHITE)
        layer.paint(band(layer, p0, p1, h * 0.07), (200, 16, 46))
    layer.paint(layer.rounded(w * 0.5 - h * 0.17, 0, w * 0.5 + h * 0.17, h, 0), WHITE)
    layer.paint(layer.rounded(0, h * 0.33, w, h * 0.67, 0), WHITE)
    layer.paint(layer.rounded(w * 0.5 - h * 0.1, 0, w * 0.5 + h * 0.1, h, 0), (200, 16, 46))
    layer.paint(layer.rounded(0, h * 0.4, w, h * 0.6, 0), (200, 16, 46))
    picture = layer.img.copy()
    picture.putalpha(ImageChops.multiply(picture.getchannel("A"), clip))
    art.img.alpha_composite(picture)


def kr(art):
    art.paint(art.full(), WHITE)
    cx, cy, r = W / 2, H / 2, H * 0.25
    tilt = math.radians(33.7)
    ux, uy = math.cos(tilt), math.sin(tilt)
    disc = art.ellipse(cx, cy, r)
    # The half towards the top right is red, the other blue, split by an S of two half-discs.
    half = art.polygon([(cx - ux * r * 2, cy - uy * r * 2), (cx + ux * r * 2, cy + uy * r * 2),
                        (cx + ux * r * 2 + uy * r * 2, cy + uy * r * 2 - ux * r * 2),
                        (cx - ux * r * 2 + uy * r * 2, cy - uy * r * 2 - ux * r * 2)])
    art.paint(ImageChops.multiply(disc, ImageChops.invert(half)), BLUE)
    art.paint(ImageChops.multiply(disc, half), RED)
    art.paint(art.ellipse(cx - ux * r / 2, cy - uy * r / 2, r / 2), RED)
    art.paint(art.ellipse(cx + ux * r / 2, cy + uy * r / 2, r / 2), BLUE)
    # Trigrams: heaven, water, fire, earth; broken bars are drawn as two halves.
    trigrams = {(-1, -1): (0, 0, 0), (1, 1): (1, 1, 1), (1, -1): (1, 0, 1), (-1, 1): (0, 1, 0)}
    for (sx, sy), broken in trigrams.items():
        d = r * 1.75
        tx, ty = cx + sx * ux * d, cy + sy * uy * d
        angle = math.atan2(ty - cy, tx - cx)
        ax, ay = math.cos(angle), math.sin(angle)
        px_, py_ = -ay, ax
        for k, is_broken in enumerate(broken):
            off = (k - 1) * r * 0.28
            bx, by = tx + ax * off, ty + ay * off
            half_len = r * 0.5
            segments = [(-half_len, -r * 0.06), (r * 0.06, half_len)] if is_broken else [(-half_len, half_len)]
            for a, b in segments:
                art.paint(band(art, (bx + px_ * a, by + py_ * a), (bx + px_ * b, by + py_ * b), r * 0.17), BLACK)


def us(art):
    stripes(art, [(178, 34, 52) if i % 2 == 0 else WHITE for i in range(13)])
    cw, ch = W * 0.4, H * 7 / 13
    art.paint(art.rounded(0, 0, cw, ch, 0), (60, 59, 110))
    for row in range(5):
        for col in range(6 - row % 2):
            x = cw * (col + 0.5 + 0.5 * (row % 2)) / 6
            art.paint(art.ellipse(x, ch * (row + 0.5) / 5, 1.05), WHITE)


def gb(art):
    union_jack(art, W, H)


def au(art):
    art.paint(art.full(), NAVY_BLUE)
    union_jack(art, W / 2, H / 2)
    star(art, W * 0.25, H * 0.75, 6.5, WHITE, 7, inner=0.45)
    for x, y, r in ((0.75, 0.83, 3.2), (0.62, 0.45, 3.0), (0.75, 0.2, 3.0), (0.87, 0.4, 3.0), (0.8, 0.55, 1.8)):
        star(art, W * x, H * y, r, WHITE, 7, inner=0.45)


def maple_leaf(cx, cy, s):
    pts = [(0, -1.0), (0.14, -0.72), (0.3, -0.78), (0.24, -0.35), (0.45, -0.52), (0.5, -0.42),
           (0.78, -0.5), (0.7, -0.25), (0.82, -0.18), (0.5, 0.1), (0.55, 0.22), (0.06, 0.16),
           (0.06, 0.5), (-0.06, 0.5), (-0.06, 0.16), (-0.55, 0.22), (-0.5, 0.1), (-0.82, -0.18),
           (-0.7, -0.25), (-0.78, -0.5), (-0.5, -0.42), (-0.45, -0.52), (-0.24, -0.35), (-0.3, -0.78),
           (-0.14, -0.72)]
    return [(cx + x * s, cy + y * s) for x, y in pts]


def ca(art):
    stripes(art, [RED, WHITE, WHITE, RED], vertical=True)
    art.paint(art.polygon(maple_leaf(W / 2, H / 2 + 2, 15)), RED)


def jp(art):
    art.paint(art.full(), WHITE)
    art.paint(art.ellipse(W / 2, H / 2, H * 0.3), (188, 0, 45))


def fr(art):
    stripes(art, [(0, 35, 149), WHITE, (237, 41, 57)], vertical=True)


def cn(art):
    art.paint(art.full(), (238, 28, 37))
    star(art, W * 0.17, H * 0.27, 6.5, YELLOW)
    for x, y in ((0.33, 0.1), (0.4, 0.2), (0.4, 0.35), (0.33, 0.45)):
        angle = math.degrees(math.atan2(H * 0.27 - H * y, W * 0.17 - W * x))
        star(art, W * x, H * y, 2.2, YELLOW, rotation=angle)


def de(art):
    stripes(art, [BLACK, (221, 0, 0), (255, 206, 0)])


def br(art):
    art.paint(art.full(), (0, 148, 64))
    art.paint(art.polygon([(W / 2, 4), (W - 5, H / 2), (W / 2, H - 4), (5, H / 2)]), (255, 220, 0))
    globe_mask = art.ellipse(W / 2, H / 2, 10.5)
    art.paint(globe_mask, (48, 38, 129))
    arc = ImageChops.subtract(art.ellipse(W / 2 - 4, H / 2 + 22, 26), art.ellipse(W / 2 - 4, H / 2 + 22, 23.6))
    art.paint(ImageChops.multiply(arc, globe_mask), WHITE)
    for x, y in ((0.47, 0.6), (0.56, 0.66), (0.5, 0.7), (0.44, 0.66), (0.54, 0.56)):
        art.paint(art.ellipse(W * x, H * y, 0.8), WHITE)


def mx(art):
    stripes(art, [(0, 104, 71), WHITE, (206, 17, 38)], vertical=True)
    art.paint(art.ring(W / 2, H / 2 + 2, 7.5, 6), (0, 120, 70))
    art.paint(art.ellipse(W / 2, H / 2 - 1, 4.5, 5.5), (140, 90, 40))
    art.paint(art.ellipse(W / 2 + 1, H / 2 - 5, 2.2), (110, 70, 30))
    art.paint(art.rounded(W / 2 - 5, H / 2 + 5, W / 2 + 5, H / 2 + 6.5, 0.7), (0, 120, 200))


def na(art):
    art.paint(art.full(), (0, 149, 67))
    art.paint(art.polygon([(0, 0), (W, 0), (0, H)]), (0, 53, 128))
    art.paint(band(art, (-4, H + 3), (W + 4, -3), H * 0.42), WHITE)
    art.paint(band(art, (-4, H + 3), (W + 4, -3), H * 0.3), (210, 16, 52))
    cx, cy = W * 0.18, H * 0.27
    star(art, cx, cy, 7.5, (255, 206, 0), points=12, inner=0.6)
    art.paint(art.ellipse(cx, cy, 3.6), (0, 53, 128))
    art.paint(art.ellipse(cx, cy, 2.9), (255, 206, 0))


def es(art):
    stripes(art, [(170, 21, 27), (241, 191, 0), (241, 191, 0), (170, 21, 27)])
    cx, cy = W * 0.3, H / 2
    art.paint(art.rounded(cx - 5, cy - 6, cx + 5, cy + 5, 2), (170, 21, 27))
    art.paint(art.rounded(cx - 3.5, cy - 4.5, cx, cy + 0.5, 0.5), (241, 191, 0))
    art.paint(art.rounded(cx - 5, cy - 9, cx + 5, cy - 6.5, 1), (200, 150, 0))
    for side in (-1, 1):
        art.paint(art.rounded(cx + side * 8 - 1.2, cy - 6, cx + side * 8 + 1.2, cy + 6, 0.5), (200, 200, 200))


def gr(art):
    stripes(art, [(13, 94, 175) if i % 2 == 0 else WHITE for i in range(9)])
    side = H * 5 / 9
    art.paint(art.rounded(0, 0, side, side, 0), (13, 94, 175))
    art.paint(art.rounded(side * 0.4, 0, side * 0.6, side, 0), WHITE)
    art.paint(art.rounded(0, side * 0.4, side, side * 0.6, 0), WHITE)


def ru(art):
    stripes(art, [WHITE, (0, 57, 166), (213, 43, 30)])


def tr(art):
    art.paint(art.full(), (227, 10, 23))
    crescent = ImageChops.subtract(art.ellipse(W * 0.38, H / 2, 11), art.ellipse(W * 0.42, H / 2, 8.8))
    art.paint(crescent, WHITE)
    star(art, W * 0.56, H / 2, 5, WHITE, rotation=180)


def none(art):
    art.paint(art.full(), art.gradient([(0.0, (150, 162, 176)), (1.0, (96, 108, 122))]))
    art.paint(icons.globe(art, W / 2, H / 2, 34), (232, 238, 244))


FLAGS = {
    "kr": kr, "us": us, "gb": gb, "au": au, "ca": ca, "jp": jp, "fr": fr, "cn": cn,
    "de": de, "br": br, "mx": mx, "na": na, "es": es, "gr": gr, "ru": ru, "tr": tr,
    "none": none,
}


def flag(code):
    art = Art(W, H)
    FLAGS[code](art)
    # A little cloth sheen and a fine frame make flat colours read as a flag.
    sheen = art.gradient([(0.0, (255, 255, 255)), (0.5, (128, 128, 128)), (1.0, (0, 0, 0))], horizontal=True)
    art.paint(art.full(), sheen, 0.08)
    picture = art.img
    rounded = art.rounded(0, 0, W, H, 3)
    picture.putalpha(ImageChops.multiply(picture.getchannel("A"), rounded))
    frame = ImageChops.subtract(rounded, art.rounded(1, 1, W - 1, H - 1, 2.4))
    art.paint(frame, (30, 30, 40), 0.55)
    return art.result()


def build(out):
    for code in FLAGS:
        out.image(f"flag/{code}.webp", flag(code))
