"""Full-screen backgrounds, the bar shared by menu and game, the advert strips and
the studio logo."""

import math
import random

from PIL import ImageChops, ImageFilter

import palette
import pieces
from draw import Art, scale_mask

SCREEN = (720, 1280)
BAR_SIZE = (720, 86)
BANNER_SIZE = (720, 130)


def wave_band(art, y, amplitude, wavelength, phase, colour, opacity):
    """Paints the sea below a sine line at height y."""
    points = [(x, y + amplitude * math.sin((x / wavelength) * 2 * math.pi + phase))
              for x in range(0, art.w + 9, 8)]
    art.paint(art.polygon(points + [(art.w, art.h), (0, art.h)]), colour, opacity)


def light_rays(art, cx, count, seed, opacity):
    rng = random.Random(seed)
    rays = art.new_mask()
    for _ in range(count):
        spread = rng.uniform(0.04, 0.1)
        angle = rng.uniform(-0.8, 0.8)
        length = art.h * 1.1
        x0 = cx + math.sin(angle - spread) * length
        x1 = cx + math.sin(angle + spread) * length
        ray = art.polygon([(cx, -10), (x0, length), (x1, length)])
        rays = ImageChops.add(rays, scale_mask(ray, rng.uniform(0.4, 1.0)))
    fade = art.gradient([(0.0, (255, 255, 255)), (0.8, (0, 0, 0))]).convert("L")
    rays = ImageChops.multiply(rays.filter(ImageFilter.GaussianBlur(art.px(14))), fade)
    art.paint(rays, palette.FOAM, opacity)


def bubbles(art, count, seed, y_min, y_max):
    rng = random.Random(seed)
    for _ in range(count):
        x, y, r = rng.uniform(0, art.w), rng.uniform(y_min, y_max), rng.uniform(2, 7)
        art.paint(art.ring(x, y, r, r * 0.7), palette.FOAM, rng.uniform(0.12, 0.3))


def menu_background():
    w, h = SCREEN
    art = Art(w, h, ss=1)
    art.paint(art.full(), art.gradient([(0.0, (22, 78, 112)), (0.45, palette.NAVY), (1.0, palette.NAVY_DEEP)]))
    art.glow(art.ellipse(w / 2, -60, 420, 260), 90, palette.AQUA, 0.35)
    light_rays(art, w / 2, 9, seed=7, opacity=0.12)
    for i, (y, amp, length, colour, alpha) in enumerate([
            (930, 14, 360, palette.SEA, 0.35), (1010, 18, 300, palette.TEAL, 0.25),
            (1090, 12, 420, palette.SEA, 0.35), (1170, 16, 260, palette.NAVY_DEEP, 0.5)]):
        wave_band(art, y, amp, length, i * 1.7, colour, alpha)
    bubbles(art, 40, seed=11, y_min=200, y_max=1200)
    vignette(art, 0.55)
    return art.result().convert("RGB")


def game_background():
    w, h = SCREEN
    art = Art(w, h, ss=1)
    art.paint(art.full(), art.gradient([(0.0, (18, 60, 88)), (0.5, (12, 36, 58)), (1.0, (8, 22, 38))]))
    for i in range(14):
        wave_band(art, 80 + i * 90, 6, 240 + 20 * (i % 3), i * 0.9, palette.NAVY_DEEP, 0.12)
    bubbles(art, 24, seed=5, y_min=40, y_max=1240)
    vignette(art, 0.6)
    return art.result().convert("RGB")


def vignette(art, strength):
    shade = art.radial(art.w / 2, art.h / 2, max(art.w, art.h) * 0.75, (255, 255, 255), (0, 0, 0))
    art.paint(ImageChops.invert(shade.convert("L")), (0, 0, 0), strength)


def trimmed_bar(w, h, top, bottom, trim_colour):
    """A bar with a fine bright trim along both long edges."""
    art = Art(w, h)
    art.paint(art.full(), art.gradient([(0.0, top), (1.0, bottom)]))
    for i in range(0, w, 48):
        wave = art.polygon([(i + x, h * 0.62 + 5 * math.sin(x / 48 * 2 * math.pi)) for x in range(0, 49, 4)]
                           + [(i + 48, h), (i, h)])
        art.paint(wave, palette.NAVY_DEEP, 0.12)
    for y0, y1 in ((0, 3), (h - 3, h)):
        art.paint(art.rounded(0, y0, w, y1, 0), trim_colour)
    art.paint(art.rounded(0, 3, w, 5, 0), palette.WHITE, 0.18)
    return art.result()


def bar():
    return trimmed_bar(*BAR_SIZE, (36, 116, 146), (16, 58, 86), palette.GOLD)


def advert_strip():
    w, h = BANNER_SIZE
    art = Art(w, h)
    art.paint(art.full(), art.gradient([(0.0, (10, 30, 50)), (1.0, palette.NAVY_DEEP)]))
    art.paint(art.rounded(0, h - 2, w, h, 0), palette.GOLD_DARK)
    return art.result()


def select_banner():
    w, h = BANNER_SIZE
    art = Art(w, h)
    art.paint(art.full(), art.gradient([(0.0, (28, 92, 124)), (1.0, palette.NAVY)]))
    for i, name in enumerate(("rook", "knight", "bishop", "queen", "king", "bishop", "knight", "rook")):
        colour = palette.FOAM if i % 2 == 0 else palette.AQUA
        art.paste_centred(pieces.silhouette(name, 64, colour), 45 + 90 * i, h / 2 + 6, opacity=0.14)
    art.text("TIDEMARK", w / 2, h / 2, 48, palette.GOLD_LIGHT, palette.NAVY_DEEP, 3)
    art.paint(art.rounded(0, h - 3, w, h, 0), palette.GOLD)
    return art.result()


def logo():
    """The studio mark: a curling wave inside a Q, over the word QUENLAB."""
    w, h = 520, 250
    art = Art(w, h)
    cx, cy, r = w / 2, 84, 70
    disc = art.ellipse(cx, cy, r)
    art.shadow(disc, 0, 3, 5, opacity=0.3)
    tail = art.polygon([(cx + 14, cy + 50), (cx + 46, cy + 36), (cx + 78, cy + 80), (cx + 34, cy + 82)])
    art.paint(tail, palette.NAVY)
    art.paint(disc, art.gradient([(0.0, palette.TEAL), (1.0, palette.NAVY)], cy - r, cy + r))
    for i, (level, colour) in enumerate(((cy + 6, palette.AQUA), (cy + 26, palette.FOAM))):
        crest = [(x, level - 18 * math.sin((x - cx + r) / (2 * r) * math.pi * 1.6 + i) * (1 - i * 0.3))
                 for x in range(round(cx - r), round(cx + r) + 5, 4)]
        sea = art.polygon(crest + [(cx + r, cy + r), (cx - r, cy + r)])
        art.paint(ImageChops.multiply(sea, disc), colour, 0.9)
    art.paint(art.ring(cx, cy, r, r - 6), palette.NAVY)
    art.text("QUENLAB", cx, 206, 62, palette.NAVY, shadow=False)
    return art.result()


def build(out):
    out.image("common/main_bg.webp", menu_background())
    out.image("game/ingame_bg.webp", game_background())
    out.image("common/main_top.webp", bar())
    out.image("game/ingame_banner.webp", advert_strip())
    out.image("select/set_banner.webp", select_banner())
    out.image("etc/CI_quenlab.png", logo())


