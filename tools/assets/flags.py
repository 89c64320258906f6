"""National flags, simplified to what still reads at 66 x 44 pixels: the countries the
online waiting popup cycles through, the home country of every language the game
speaks and the most populous countries of the world (COUNTRIES), plus a neutral
flag for any other country. Files are named by ISO 3166 code ("na" is Namibia)."""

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


def weighted(art, bands, vertical=False):
    """Stripes of given (colour, weight) across the flag."""
    total = sum(weight for _, weight in bands)
    at = 0
    for colour, weight in bands:
        a, b = at / total, (at + weight) / total
        box = (W * a, 0, W * b, H) if vertical else (0, H * a, W, H * b)
        art.paint(art.rounded(*box, 0), colour)
        at += weight


def hoist_triangle(art, colour, depth=0.45):
    art.paint(art.polygon([(0, 0), (W * depth, H / 2), (0, H)]), colour)


def crescent(art, cx, cy, r, colour, offset=0.3, inner=0.8, towards=1):
    """A crescent opening towards +x (towards=1) or -x."""
    art.paint(ImageChops.subtract(art.ellipse(cx, cy, r), art.ellipse(cx + towards * r * offset, cy, r * inner)), colour)


def india(art):
    stripes(art, [(255, 153, 51), WHITE, (19, 136, 8)])
    art.paint(art.ring(W / 2, H / 2, H * 0.14, H * 0.1), (0, 0, 128))
    for k in range(12):
        a = math.pi * k / 12
        dx, dy = math.cos(a) * H * 0.12, math.sin(a) * H * 0.12
        art.paint(band(art, (W / 2 - dx, H / 2 - dy), (W / 2 + dx, H / 2 + dy), 0.5), (0, 0, 128))


def pakistan(art):
    art.paint(art.full(), (1, 65, 28))
    art.paint(art.rounded(0, 0, W * 0.25, H, 0), WHITE)
    crescent(art, W * 0.62, H / 2, H * 0.3, WHITE, offset=0.25, inner=0.82, towards=1)
    star(art, W * 0.72, H * 0.36, 4, WHITE, rotation=-60)


def philippines(art):
    stripes(art, [(0, 56, 168), (206, 17, 38)])
    hoist_triangle(art, WHITE, 0.5)
    art.paint(art.ellipse(W * 0.17, H / 2, 4.5), (252, 209, 22))
    for x, y in ((0.05, 0.14), (0.05, 0.86), (0.4, 0.5)):
        star(art, W * x, H * y, 2.4, (252, 209, 22))


def congo_kinshasa(art):
    art.paint(art.full(), (0, 127, 255))
    art.paint(band(art, (-4, H + 4), (W + 4, -4), H * 0.42), (247, 216, 23))
    art.paint(band(art, (-4, H + 4), (W + 4, -4), H * 0.3), (206, 16, 33))
    star(art, W * 0.17, H * 0.25, 7.5, (247, 216, 23))


def tanzania(art):
    art.paint(art.full(), (0, 163, 221))
    art.paint(art.polygon([(0, 0), (W, 0), (0, H)]), (30, 181, 58))
    art.paint(band(art, (-4, H + 3), (W + 4, -3), H * 0.42), (252, 209, 22))
    art.paint(band(art, (-4, H + 3), (W + 4, -3), H * 0.3), BLACK)


def south_africa(art):
    stripes(art, [(224, 60, 49), (0, 20, 137)])
    fork = [((0, -2), (W * 0.42, H / 2)), ((0, H + 2), (W * 0.42, H / 2)), ((W * 0.4, H / 2), (W + 2, H / 2))]
    for width, colour in ((H * 0.34, WHITE), (H * 0.2, (0, 119, 73))):
        for p0, p1 in fork:
            art.paint(band(art, p0, p1, width), colour)
    art.paint(art.polygon([(0, H * 0.12), (W * 0.32, H / 2), (0, H * 0.88)]), (255, 184, 28))
    art.paint(art.polygon([(0, H * 0.22), (W * 0.25, H / 2), (0, H * 0.78)]), BLACK)


def kenya(art):
    weighted(art, [(BLACK, 6), (WHITE, 1), ((187, 0, 0), 6), (WHITE, 1), ((0, 102, 0), 6)])
    art.paint(art.ellipse(W / 2, H / 2, W * 0.11, H * 0.38), WHITE)
    art.paint(art.ellipse(W / 2, H / 2, W * 0.09, H * 0.34), (187, 0, 0))
    art.paint(art.ellipse(W / 2, H / 2, W * 0.035, H * 0.16), BLACK)


def colombia(art):
    weighted(art, [((252, 209, 22), 2), ((0, 56, 147), 1), ((206, 17, 38), 1)])


def ecuador(art):
    colombia(art)
    art.paint(art.ellipse(W / 2, H / 2, 5.5, 6.5), (120, 90, 40))
    art.paint(art.ellipse(W / 2, H / 2, 4, 5), (100, 160, 220))


def sudan(art):
    stripes(art, [(210, 16, 52), WHITE, BLACK])
    hoist_triangle(art, (0, 114, 41), 0.4)


def uganda(art):
    stripes(art, [BLACK, (252, 220, 4), (217, 0, 0)] * 2)
    art.paint(art.ellipse(W / 2, H / 2, H * 0.2), WHITE)
    art.paint(art.ellipse(W / 2, H / 2 + 1, 2.6, 4), (120, 120, 120))
    art.paint(art.ellipse(W / 2 + 0.5, H / 2 - 3.5, 1.6), (217, 0, 0))


def algeria(art):
    stripes(art, [(0, 98, 51), WHITE], vertical=True)
    crescent(art, W * 0.5, H / 2, H * 0.3, (210, 16, 52), offset=0.3, inner=0.8, towards=1)
    star(art, W * 0.58, H / 2, 4.5, (210, 16, 52), rotation=180)


def iraq(art):
    stripes(art, [(206, 17, 38), WHITE, BLACK])
    art.paint(art.lines([(W * 0.3, H * 0.55), (W * 0.4, H * 0.45), (W * 0.5, H * 0.56), (W * 0.6, H * 0.44),
                         (W * 0.7, H * 0.55)], 2.2), (0, 122, 61))


def argentina(art):
    stripes(art, [(116, 172, 223), WHITE, (116, 172, 223)])
    star(art, W / 2, H / 2, 6.5, (246, 180, 14), points=16, inner=0.6)
    art.paint(art.ellipse(W / 2, H / 2, 3.6), (246, 180, 14))


def afghanistan(art):
    stripes(art, [BLACK, (190, 0, 0), (0, 122, 54)], vertical=True)
    art.paint(art.ring(W / 2, H / 2, H * 0.22, H * 0.16), WHITE)
    art.paint(art.rounded(W / 2 - 3, H / 2 - 3, W / 2 + 3, H / 2 + 3, 1), WHITE)


def angola(art):
    stripes(art, [(204, 9, 47), BLACK])
    arc = ImageChops.subtract(art.ellipse(W / 2, H / 2, 9), art.ellipse(W / 2, H / 2, 6.5))
    art.paint(ImageChops.multiply(arc, art.rounded(W / 2 - 10, H / 2 - 1, W / 2 + 10, H / 2 + 10, 0)),
              (255, 203, 0))
    art.paint(band(art, (W / 2 - 7, H / 2 - 6), (W / 2 + 7, H / 2 + 7), 2.2), (255, 203, 0))
    star(art, W / 2 - 3, H / 2 - 5, 3, (255, 203, 0))


def morocco(art):
    art.paint(art.full(), (193, 39, 45))
    outline = ImageChops.subtract(art.polygon(star_points(W / 2, H / 2 + 1, 11, 4.4)),
                                  art.polygon(star_points(W / 2, H / 2 + 1, 8.5, 3.4)))
    art.paint(outline, (0, 98, 51))


def uzbekistan(art):
    weighted(art, [((0, 153, 181), 10), ((206, 17, 38), 1), (WHITE, 8), ((206, 17, 38), 1), ((30, 181, 58), 10)])
    crescent(art, W * 0.13, H * 0.17, 5, WHITE, offset=0.35, inner=0.85)
    for col in range(3):
        star(art, W * (0.26 + 0.08 * col), H * 0.13, 1.4, WHITE)


def malaysia(art):
    stripes(art, [(204, 0, 1) if i % 2 == 0 else WHITE for i in range(14)])
    art.paint(art.rounded(0, 0, W * 0.5, H * 8 / 14, 0), (1, 0, 102))
    crescent(art, W * 0.2, H * 0.29, 8, (255, 204, 0), offset=0.3, inner=0.8)
    star(art, W * 0.36, H * 0.29, 6, (255, 204, 0), points=14, inner=0.45)


def mozambique(art):
    weighted(art, [((0, 122, 94), 6), (WHITE, 1), (BLACK, 6), (WHITE, 1), ((252, 225, 29), 6)])
    hoist_triangle(art, (210, 16, 52), 0.42)
    star(art, W * 0.14, H / 2, 6.5, (252, 225, 29))


def ghana(art):
    stripes(art, [(206, 17, 38), (252, 209, 22), (0, 107, 63)])
    star(art, W / 2, H / 2 + 0.5, 7, BLACK)


def saudi_arabia(art):
    art.paint(art.full(), (0, 108, 53))
    art.paint(art.lines([(W * 0.25, H * 0.42), (W * 0.35, H * 0.3), (W * 0.45, H * 0.42), (W * 0.55, H * 0.3),
                         (W * 0.65, H * 0.42), (W * 0.75, H * 0.3)], 2), WHITE)
    art.paint(art.rounded(W * 0.25, H * 0.6, W * 0.75, H * 0.65, 1), WHITE)
    art.paint(art.rounded(W * 0.22, H * 0.57, W * 0.27, H * 0.68, 1), WHITE)


def madagascar(art):
    art.paint(art.rounded(W / 3, 0, W, H / 2, 0), (252, 61, 50))
    art.paint(art.rounded(W / 3, H / 2, W, H, 0), (0, 126, 58))
    art.paint(art.rounded(0, 0, W / 3, H, 0), WHITE)


def nepal(art):
    art.paint(art.full(), (238, 242, 246))
    outer = [(W * 0.28, H * 0.04), (W * 0.64, H * 0.47), (W * 0.42, H * 0.47), (W * 0.64, H * 0.96),
             (W * 0.28, H * 0.96)]
    art.paint(art.polygon(outer), (0, 56, 147))
    inner = [(W * 0.31, H * 0.12), (W * 0.56, H * 0.43), (W * 0.36, H * 0.43), (W * 0.57, H * 0.92),
             (W * 0.31, H * 0.92)]
    art.paint(art.polygon(inner), (220, 20, 60))
    crescent(art, W * 0.38, H * 0.3, 3.2, WHITE, offset=0.0, inner=0.8)
    art.paint(ImageChops.subtract(art.ellipse(W * 0.38, H * 0.3, 3.2), art.ellipse(W * 0.38, H * 0.24, 3.2)), WHITE)
    star(art, W * 0.38, H * 0.73, 4.2, WHITE, points=12, inner=0.6)


def cameroon(art):
    stripes(art, [(0, 122, 94), (206, 17, 38), (252, 209, 22)], vertical=True)
    star(art, W / 2, H / 2 + 0.5, 6, (252, 209, 22))


def venezuela(art):
    stripes(art, [(255, 204, 0), (0, 36, 125), (207, 20, 43)])
    for k in range(8):
        a = math.radians(200 + 140 * k / 7)
        star(art, W / 2 + math.cos(a) * 11, H * 0.6 + math.sin(a) * 11, 1.6, WHITE)


def niger(art):
    stripes(art, [(224, 82, 6), WHITE, (13, 176, 43)])
    art.paint(art.ellipse(W / 2, H / 2, H * 0.12), (224, 82, 6))


def north_korea(art):
    weighted(art, [((2, 79, 162), 6), (WHITE, 1), ((237, 28, 39), 15), (WHITE, 1), ((2, 79, 162), 6)])
    art.paint(art.ellipse(W * 0.33, H / 2, H * 0.2), WHITE)
    star(art, W * 0.33, H / 2 + 0.5, H * 0.19, (237, 28, 39))


def syria(art):
    stripes(art, [(0, 122, 61), WHITE, BLACK])
    for x in (0.32, 0.5, 0.68):
        star(art, W * x, H / 2, 4, (206, 17, 38))


def taiwan(art):
    art.paint(art.full(), (254, 0, 0))
    art.paint(art.rounded(0, 0, W / 2, H / 2, 0), (0, 0, 149))
    star(art, W / 4, H / 4, 8, WHITE, points=12, inner=0.55)
    art.paint(art.ellipse(W / 4, H / 4, 4.2), (0, 0, 149))
    art.paint(art.ellipse(W / 4, H / 4, 3.4), WHITE)


def sri_lanka(art):
    art.paint(art.full(), (255, 190, 41))
    art.paint(art.rounded(3, 3, W * 0.17, H - 3, 0), (0, 83, 78))
    art.paint(art.rounded(W * 0.17, 3, W * 0.31, H - 3, 0), (255, 91, 0))
    art.paint(art.rounded(W * 0.34, 3, W - 3, H - 3, 0), (141, 23, 55))
    art.paint(art.ellipse(W * 0.64, H / 2, 8, 9), (255, 190, 41))
    art.paint(band(art, (W * 0.55, H * 0.25), (W * 0.75, H * 0.8), 2), (255, 190, 41))


def malawi(art):
    stripes(art, [BLACK, (206, 17, 38), (51, 153, 51)])
    half = ImageChops.multiply(art.ellipse(W / 2, H / 3 + 2, 7), art.rounded(0, 0, W, H / 3 + 2, 0))
    art.paint(half, (206, 17, 38))
    for k in range(9):
        a = math.pi + math.pi * (k + 0.5) / 9
        art.paint(band(art, (W / 2 + math.cos(a) * 7, H / 3 + 2 + math.sin(a) * 7),
                       (W / 2 + math.cos(a) * 11, H / 3 + 2 + math.sin(a) * 11), 1.4), (206, 17, 38))


def zambia(art):
    art.paint(art.full(), (25, 138, 0))
    for i, colour in enumerate(((222, 32, 16), BLACK, (239, 125, 0))):
        art.paint(art.rounded(W * (0.64 + 0.12 * i), H * 0.4, W * (0.76 + 0.12 * i), H, 0), colour)
    art.paint(art.ellipse(W * 0.82, H * 0.22, 6, 3), (239, 125, 0))


def chad(art):
    stripes(art, [(0, 38, 100), (254, 203, 0), (198, 12, 48)], vertical=True)


def kazakhstan(art):
    art.paint(art.full(), (0, 175, 202))
    gold = (254, 197, 0)
    star(art, W * 0.55, H * 0.4, 9, gold, points=24, inner=0.75)
    art.paint(art.ellipse(W * 0.55, H * 0.4, 5.5), gold)
    art.paint(art.ellipse(W * 0.55, H * 0.72, 9, 2.6), gold)
    art.paint(art.rounded(W * 0.06, H * 0.05, W * 0.1, H * 0.95, 1), gold)


def chile(art):
    stripes(art, [WHITE, (213, 43, 30)])
    art.paint(art.rounded(0, 0, H / 2, H / 2, 0), (0, 57, 166))
    star(art, H / 4, H / 4, 5.5, WHITE)


def somalia(art):
    art.paint(art.full(), (65, 137, 221))
    star(art, W / 2, H / 2 + 1, 11, WHITE)


def senegal(art):
    stripes(art, [(0, 133, 63), (253, 239, 66), (227, 27, 35)], vertical=True)
    star(art, W / 2, H / 2 + 0.5, 6, (0, 133, 63))


def guatemala(art):
    stripes(art, [(73, 151, 208), WHITE, (73, 151, 208)], vertical=True)
    art.paint(art.ring(W / 2, H / 2, 7, 5), (40, 140, 60))
    art.paint(art.ellipse(W / 2, H / 2, 3, 2), (100, 170, 80))


def cambodia(art):
    weighted(art, [((3, 46, 161), 1), ((224, 0, 37), 2), ((3, 46, 161), 1)])
    temple = [(W * 0.3, H * 0.66), (W * 0.3, H * 0.52), (W * 0.36, H * 0.52), (W * 0.38, H * 0.4),
              (W * 0.42, H * 0.52), (W * 0.46, H * 0.52), (W * 0.5, H * 0.3), (W * 0.54, H * 0.52),
              (W * 0.58, H * 0.52), (W * 0.62, H * 0.4), (W * 0.64, H * 0.52), (W * 0.7, H * 0.52),
              (W * 0.7, H * 0.66)]
    art.paint(art.polygon(temple), WHITE)


def zimbabwe(art):
    stripes(art, [(49, 153, 71), (255, 210, 0), (215, 32, 40), BLACK, (215, 32, 40), (255, 210, 0), (49, 153, 71)])
    art.paint(art.polygon([(0, 0), (W * 0.45, H / 2), (0, H)]), BLACK)
    art.paint(art.polygon([(0, 1.5), (W * 0.42, H / 2), (0, H - 1.5)]), WHITE)
    star(art, W * 0.13, H / 2, 5.5, (215, 32, 40))
    art.paint(art.ellipse(W * 0.13, H / 2, 1.8, 3), (255, 210, 0))


def egypt(art):
    stripes(art, [(206, 17, 38), WHITE, BLACK])
    gold = (192, 147, 0)
    art.paint(art.polygon([(W / 2 - 5, H / 2 - 2), (W / 2, H / 2 - 6), (W / 2 + 5, H / 2 - 2), (W / 2 + 3, H / 2 + 5),
                           (W / 2 - 3, H / 2 + 5)]), gold)


def ethiopia(art):
    stripes(art, [(7, 137, 48), (252, 221, 9), (218, 18, 26)])
    art.paint(art.ellipse(W / 2, H / 2, H * 0.27), (15, 71, 175))
    outline = ImageChops.subtract(art.polygon(star_points(W / 2, H / 2 + 0.5, H * 0.22, H * 0.09)),
                                  art.polygon(star_points(W / 2, H / 2 + 0.5, H * 0.15, H * 0.06)))
    art.paint(outline, (252, 221, 9))


def bangladesh(art):
    art.paint(art.full(), (0, 106, 78))
    art.paint(art.ellipse(W * 0.45, H / 2, H * 0.3), (244, 42, 65))


def iran(art):
    stripes(art, [(35, 159, 64), WHITE, (218, 0, 0)])
    emblem = (218, 0, 0)
    for side in (-1, 1):
        art.paint(ImageChops.subtract(art.ellipse(W / 2 + side * 1.5, H / 2, 5), art.ellipse(W / 2 + side * 3, H / 2, 4.2)), emblem)
    art.paint(art.rounded(W / 2 - 0.8, H / 2 - 5, W / 2 + 0.8, H / 2 + 5, 0.4), emblem)


def myanmar(art):
    stripes(art, [(254, 203, 0), (52, 178, 51), (234, 40, 57)])
    star(art, W / 2, H / 2 + 1.5, 14, WHITE)


def ivory_coast(art):
    stripes(art, [(247, 127, 0), WHITE, (0, 158, 96)], vertical=True)


def burkina_faso(art):
    stripes(art, [(239, 43, 45), (0, 158, 73)])
    star(art, W / 2, H / 2 + 0.5, 6.5, (252, 209, 22))


def mali(art):
    stripes(art, [(20, 181, 58), (252, 209, 22), (206, 17, 38)], vertical=True)


def nigeria(art):
    stripes(art, [(0, 135, 81), WHITE, (0, 135, 81)], vertical=True)


def italy(art):
    stripes(art, [(0, 146, 70), WHITE, (206, 43, 55)], vertical=True)


def vietnam(art):
    art.paint(art.full(), (218, 37, 29))
    star(art, W / 2, H / 2 + 1, H * 0.32, (255, 255, 0))


def thailand(art):
    weighted(art, [((165, 25, 49), 1), (WHITE, 1), ((45, 42, 74), 2), (WHITE, 1), ((165, 25, 49), 1)])


def indonesia(art):
    stripes(art, [(206, 17, 38), WHITE])


def ukraine(art):
    stripes(art, [(0, 87, 183), (255, 215, 0)])


def poland(art):
    stripes(art, [WHITE, (220, 20, 60)])


def yemen(art):
    stripes(art, [(206, 17, 38), WHITE, BLACK])


def peru(art):
    stripes(art, [(217, 16, 35), WHITE, (217, 16, 35)], vertical=True)


def romania(art):
    stripes(art, [(0, 43, 127), (252, 209, 22), (206, 17, 38)], vertical=True)


def netherlands(art):
    stripes(art, [(174, 28, 40), WHITE, (33, 70, 139)])


def none(art):
    art.paint(art.full(), art.gradient([(0.0, (150, 162, 176)), (1.0, (96, 108, 122))]))
    art.paint(icons.globe(art, W / 2, H / 2, 34), (232, 238, 244))


FLAGS = {
    "kr": kr, "us": us, "gb": gb, "au": au, "ca": ca, "jp": jp, "fr": fr, "cn": cn,
    "de": de, "br": br, "mx": mx, "na": na, "es": es, "gr": gr, "ru": ru, "tr": tr,
    "in": india, "id": indonesia, "pk": pakistan, "ng": nigeria, "bd": bangladesh, "et": ethiopia, "eg": egypt,
    "ph": philippines, "cd": congo_kinshasa, "vn": vietnam, "ir": iran, "th": thailand, "tz": tanzania,
    "za": south_africa, "it": italy, "ke": kenya, "mm": myanmar, "co": colombia, "sd": sudan, "ug": uganda,
    "dz": algeria, "iq": iraq, "ar": argentina, "af": afghanistan, "ye": yemen, "ao": angola, "ua": ukraine,
    "ma": morocco, "pl": poland, "uz": uzbekistan, "my": malaysia, "mz": mozambique, "gh": ghana, "pe": peru,
    "sa": saudi_arabia, "mg": madagascar, "ci": ivory_coast, "np": nepal, "cm": cameroon, "ve": venezuela,
    "ne": niger, "kp": north_korea, "sy": syria, "ml": mali, "bf": burkina_faso, "tw": taiwan, "lk": sri_lanka,
    "mw": malawi, "zm": zambia, "td": chad, "kz": kazakhstan, "cl": chile, "ro": romania, "so": somalia,
    "sn": senegal, "gt": guatemala, "nl": netherlands, "ec": ecuador, "kh": cambodia, "zw": zimbabwe,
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
