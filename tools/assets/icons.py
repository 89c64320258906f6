"""Flat pictograms for buttons. Each takes the canvas, a centre and the icon's box
size, and returns a mask; the caller chooses colour and effects."""

import math

from PIL import ImageChops

from draw import regular_polygon, star_points


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def minus(a, b):
    return ImageChops.subtract(a, b)


def arc_points(cx, cy, r, start, end, steps=24):
    """Points along a circle from start to end degrees (0 = right, clockwise on screen)."""
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def arrow_head(cx, cy, size, angle):
    """A triangle pointing along angle (degrees, screen coordinates)."""
    a = math.radians(angle)
    tip = (cx + size * math.cos(a), cy + size * math.sin(a))
    left = (cx + size * 0.8 * math.cos(a + 2.3), cy + size * 0.8 * math.sin(a + 2.3))
    right = (cx + size * 0.8 * math.cos(a - 2.3), cy + size * 0.8 * math.sin(a - 2.3))
    return [tip, left, right]


def triangle_right(cx, cy, w, h):
    return [(cx - w / 2, cy - h / 2), (cx + w / 2, cy), (cx - w / 2, cy + h / 2)]


def triangle_left(cx, cy, w, h):
    return [(cx + w / 2, cy - h / 2), (cx - w / 2, cy), (cx + w / 2, cy + h / 2)]


def pause(art, cx, cy, s):
    return union(art.rounded(cx - s * 0.3, cy - s * 0.34, cx - s * 0.08, cy + s * 0.34, s * 0.05),
                 art.rounded(cx + s * 0.08, cy - s * 0.34, cx + s * 0.3, cy + s * 0.34, s * 0.05))


def play(art, cx, cy, s):
    return art.polygon(triangle_right(cx + s * 0.05, cy, s * 0.6, s * 0.7))


def step_back(art, cx, cy, s):
    return union(art.polygon(triangle_left(cx + s * 0.06, cy, s * 0.5, s * 0.6)),
                 art.rounded(cx - s * 0.32, cy - s * 0.3, cx - s * 0.2, cy + s * 0.3, s * 0.03))


def step_forward(art, cx, cy, s):
    return union(art.polygon(triangle_right(cx - s * 0.06, cy, s * 0.5, s * 0.6)),
                 art.rounded(cx + s * 0.2, cy - s * 0.3, cx + s * 0.32, cy + s * 0.3, s * 0.03))


def skip_start(art, cx, cy, s):
    return union(art.polygon(triangle_left(cx - s * 0.02, cy, s * 0.34, s * 0.56)),
                 art.polygon(triangle_left(cx + s * 0.26, cy, s * 0.34, s * 0.56)),
                 art.rounded(cx - s * 0.36, cy - s * 0.28, cx - s * 0.25, cy + s * 0.28, s * 0.03))


def skip_end(art, cx, cy, s):
    return union(art.polygon(triangle_right(cx + s * 0.02, cy, s * 0.34, s * 0.56)),
                 art.polygon(triangle_right(cx - s * 0.26, cy, s * 0.34, s * 0.56)),
                 art.rounded(cx + s * 0.25, cy - s * 0.28, cx + s * 0.36, cy + s * 0.28, s * 0.03))


def back(art, cx, cy, s):
    return union(art.polygon(triangle_left(cx - s * 0.16, cy, s * 0.34, s * 0.62)),
                 art.rounded(cx - s * 0.12, cy - s * 0.1, cx + s * 0.38, cy + s * 0.1, s * 0.04))


def close(art, cx, cy, s):
    d = s * 0.3
    return union(art.lines([(cx - d, cy - d), (cx + d, cy + d)], s * 0.16),
                 art.lines([(cx - d, cy + d), (cx + d, cy - d)], s * 0.16))


def undo(art, cx, cy, s):
    r = s * 0.28
    arc = art.lines(arc_points(cx + s * 0.04, cy + s * 0.06, r, 200, 470, 30), s * 0.12)
    return union(arc, art.polygon(arrow_head(cx - s * 0.26, cy - s * 0.08, s * 0.2, 250)))


def reset(art, cx, cy, s):
    r = s * 0.3
    arc = art.lines(arc_points(cx, cy, r, -60, 230, 30), s * 0.12)
    end = arc_points(cx, cy, r, -60, -60, 1)[0]
    return union(arc, art.polygon(arrow_head(end[0], end[1] + s * 0.02, s * 0.2, -150)))


def gear(art, cx, cy, s):
    body = art.ellipse(cx, cy, s * 0.3)
    teeth = [art.polygon(regular_polygon(cx + s * 0.32 * math.cos(math.radians(a)),
                                         cy + s * 0.32 * math.sin(math.radians(a)), s * 0.1, 4, a + 45))
             for a in range(0, 360, 45)]
    return minus(union(body, *teeth), art.ellipse(cx, cy, s * 0.12))


def trophy(art, cx, cy, s):
    cup = union(art.rounded(cx - s * 0.26, cy - s * 0.38, cx + s * 0.26, cy - s * 0.12, 0),
                art.ellipse(cx, cy - s * 0.12, s * 0.26, s * 0.22))
    handles = union(art.ring(cx - s * 0.27, cy - s * 0.18, s * 0.13, s * 0.07),
                    art.ring(cx + s * 0.27, cy - s * 0.18, s * 0.13, s * 0.07))
    stem = art.rounded(cx - s * 0.05, cy + s * 0.08, cx + s * 0.05, cy + s * 0.26, 0)
    base = art.rounded(cx - s * 0.2, cy + s * 0.24, cx + s * 0.2, cy + s * 0.36, s * 0.03)
    return union(cup, handles, stem, base)


def leaderboard(art, cx, cy, s):
    podium = [art.rounded(cx + s * x0, cy + s * top, cx + s * (x0 + 0.19), cy + s * 0.36, s * 0.03)
              for x0, top in ((-0.33, -0.02), (-0.095, -0.2), (0.14, 0.08))]
    return union(*podium, art.polygon(star_points(cx, cy - s * 0.34, s * 0.12, s * 0.055)))


def share(art, cx, cy, s):
    nodes = [(cx + s * 0.22, cy - s * 0.24), (cx - s * 0.22, cy), (cx + s * 0.22, cy + s * 0.24)]
    links = union(art.lines([nodes[0], nodes[1]], s * 0.08), art.lines([nodes[1], nodes[2]], s * 0.08))
    return union(links, *[art.ellipse(x, y, s * 0.12) for x, y in nodes])


def more(art, cx, cy, s):
    return union(*[art.rounded(cx + dx * s * 0.24 - s * 0.09, cy + dy * s * 0.24 - s * 0.09,
                               cx + dx * s * 0.24 + s * 0.09, cy + dy * s * 0.24 + s * 0.09, s * 0.03)
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)])


def gamepad(art, cx, cy, s):
    body = union(art.rounded(cx - s * 0.42, cy - s * 0.2, cx + s * 0.42, cy + s * 0.16, s * 0.16),
                 art.ellipse(cx - s * 0.28, cy + s * 0.12, s * 0.14), art.ellipse(cx + s * 0.28, cy + s * 0.12, s * 0.14))
    cross = union(art.rounded(cx - s * 0.33, cy - s * 0.045, cx - s * 0.13, cy + s * 0.045, 0),
                  art.rounded(cx - s * 0.275, cy - s * 0.1, cx - s * 0.185, cy + s * 0.1, 0))
    buttons = union(art.ellipse(cx + s * 0.2, cy - s * 0.02, s * 0.05), art.ellipse(cx + s * 0.3, cy - s * 0.09, s * 0.05))
    return minus(body, union(cross, buttons))


def info(art, cx, cy, s):
    return union(art.ellipse(cx, cy - s * 0.26, s * 0.08),
                 art.rounded(cx - s * 0.07, cy - s * 0.1, cx + s * 0.07, cy + s * 0.34, s * 0.03))


def power(art, cx, cy, s):
    arc = art.lines(arc_points(cx, cy + s * 0.04, s * 0.3, -50, 230, 30), s * 0.11)
    return union(arc, art.rounded(cx - s * 0.055, cy - s * 0.4, cx + s * 0.055, cy, s * 0.05))


def globe(art, cx, cy, s):
    r = s * 0.38
    outline = art.ring(cx, cy, r, r - s * 0.07)
    meridian = minus(art.ellipse(cx, cy, r * 0.45, r), art.ellipse(cx, cy, r * 0.45 - s * 0.07, r - s * 0.07))
    lines = union(art.rounded(cx - r, cy - s * 0.035, cx + r, cy + s * 0.035, 0),
                  art.rounded(cx - s * 0.035, cy - r, cx + s * 0.035, cy + r, 0))
    parallels = union(art.rounded(cx - r * 0.85, cy - r * 0.5 - s * 0.03, cx + r * 0.85, cy - r * 0.5 + s * 0.03, 0),
                      art.rounded(cx - r * 0.85, cy + r * 0.5 - s * 0.03, cx + r * 0.85, cy + r * 0.5 + s * 0.03, 0))
    return ImageChops.multiply(union(outline, meridian, lines, parallels), art.ellipse(cx, cy, r))


def robot(art, cx, cy, s):
    head = art.rounded(cx - s * 0.34, cy - s * 0.2, cx + s * 0.34, cy + s * 0.32, s * 0.1)
    eyes = union(art.ellipse(cx - s * 0.14, cy + s * 0.02, s * 0.075), art.ellipse(cx + s * 0.14, cy + s * 0.02, s * 0.075))
    mouth = art.rounded(cx - s * 0.14, cy + s * 0.16, cx + s * 0.14, cy + s * 0.21, 0)
    antenna = union(art.rounded(cx - s * 0.03, cy - s * 0.34, cx + s * 0.03, cy - s * 0.2, 0),
                    art.ellipse(cx, cy - s * 0.38, s * 0.07))
    ears = union(art.rounded(cx - s * 0.44, cy - s * 0.02, cx - s * 0.36, cy + s * 0.16, s * 0.02),
                 art.rounded(cx + s * 0.36, cy - s * 0.02, cx + s * 0.44, cy + s * 0.16, s * 0.02))
    return union(minus(head, union(eyes, mouth)), antenna, ears)


def person(art, cx, cy, s):
    return union(art.ellipse(cx, cy - s * 0.18, s * 0.16),
                 art.polygon(arc_points(cx, cy + s * 0.36, s * 0.3, 180, 360, 20)))


def two_people(art, cx, cy, s):
    left = person(art, cx - s * 0.18, cy + s * 0.02, s * 0.8)
    right = person(art, cx + s * 0.2, cy, s * 0.9)
    gap = art.grow(right, s * 0.05)
    return union(minus(left, gap), right)


def scroll(art, cx, cy, s):
    page = art.rounded(cx - s * 0.28, cy - s * 0.36, cx + s * 0.28, cy + s * 0.36, s * 0.05)
    rows = union(*[art.rounded(cx - s * 0.17, cy + y * s - s * 0.03, cx + s * 0.17, cy + y * s + s * 0.03, 0)
                   for y in (-0.2, -0.06, 0.08)])
    knight_hint = art.rounded(cx - s * 0.17, cy + s * 0.19, cx + s * 0.04, cy + s * 0.25, 0)
    return minus(page, union(rows, knight_hint))


def note(art, cx, cy, s):
    heads = union(art.ellipse(cx - s * 0.2, cy + s * 0.22, s * 0.12, s * 0.09),
                  art.ellipse(cx + s * 0.2, cy + s * 0.14, s * 0.12, s * 0.09))
    stems = union(art.rounded(cx - s * 0.11, cy - s * 0.3, cx - s * 0.05, cy + s * 0.22, 0),
                  art.rounded(cx + s * 0.29, cy - s * 0.38, cx + s * 0.35, cy + s * 0.14, 0))
    beam = art.polygon([(cx - s * 0.11, cy - s * 0.3), (cx + s * 0.35, cy - s * 0.38),
                        (cx + s * 0.35, cy - s * 0.26), (cx - s * 0.11, cy - s * 0.18)])
    return union(heads, stems, beam)


def speaker(art, cx, cy, s):
    box = art.rounded(cx - s * 0.36, cy - s * 0.12, cx - s * 0.18, cy + s * 0.12, s * 0.02)
    cone = art.polygon([(cx - s * 0.2, cy - s * 0.12), (cx + s * 0.02, cy - s * 0.32),
                        (cx + s * 0.02, cy + s * 0.32), (cx - s * 0.2, cy + s * 0.12)])
    waves = union(art.lines(arc_points(cx + s * 0.06, cy, s * 0.16, -45, 45, 10), s * 0.07),
                  art.lines(arc_points(cx + s * 0.06, cy, s * 0.3, -45, 45, 12), s * 0.07))
    return union(box, cone, waves)


def crossed(icon_fn):
    """The icon with a diagonal bar through it and a gap round the bar."""
    def draw_crossed(art, cx, cy, s):
        bar = art.lines([(cx - s * 0.36, cy - s * 0.36), (cx + s * 0.36, cy + s * 0.36)], s * 0.09)
        return union(minus(icon_fn(art, cx, cy, s), art.grow(bar, s * 0.06)), bar)
    return draw_crossed


def video(art, cx, cy, s):
    screen = art.rounded(cx - s * 0.42, cy - s * 0.28, cx + s * 0.42, cy + s * 0.28, s * 0.1)
    return minus(screen, art.polygon(triangle_right(cx + s * 0.03, cy, s * 0.26, s * 0.3)))


def community(art, cx, cy, s):
    big = union(art.rounded(cx - s * 0.42, cy - s * 0.34, cx + s * 0.16, cy + s * 0.06, s * 0.1),
                art.polygon([(cx - s * 0.3, cy + s * 0.02), (cx - s * 0.32, cy + s * 0.2), (cx - s * 0.14, cy + s * 0.04)]))
    small = union(art.rounded(cx - s * 0.06, cy - s * 0.1, cx + s * 0.42, cy + s * 0.22, s * 0.09),
                  art.polygon([(cx + s * 0.26, cy + s * 0.18), (cx + s * 0.32, cy + s * 0.34), (cx + s * 0.14, cy + s * 0.2)]))
    return union(minus(big, art.grow(small, s * 0.05)), small)


def star(art, cx, cy, s):
    return art.polygon(star_points(cx, cy + s * 0.03, s * 0.42, s * 0.18))


def headset(art, cx, cy, s):
    band = art.lines(arc_points(cx, cy, s * 0.3, 180, 360, 24), s * 0.08)
    cups = union(art.rounded(cx - s * 0.4, cy - s * 0.04, cx - s * 0.2, cy + s * 0.26, s * 0.06),
                 art.rounded(cx + s * 0.2, cy - s * 0.04, cx + s * 0.4, cy + s * 0.26, s * 0.06))
    mic = art.lines(arc_points(cx, cy + s * 0.14, s * 0.3, 30, 90, 10) + [(cx - s * 0.06, cy + s * 0.44)], s * 0.06)
    return union(band, cups, mic, art.ellipse(cx - s * 0.08, cy + s * 0.44, s * 0.07))


def book(art, cx, cy, s):
    left = art.polygon([(cx - s * 0.42, cy - s * 0.28), (cx - s * 0.03, cy - s * 0.2),
                        (cx - s * 0.03, cy + s * 0.36), (cx - s * 0.42, cy + s * 0.28)])
    right = art.polygon([(cx + s * 0.42, cy - s * 0.28), (cx + s * 0.03, cy - s * 0.2),
                         (cx + s * 0.03, cy + s * 0.36), (cx + s * 0.42, cy + s * 0.28)])
    lines = union(*[art.polygon([(cx + side * s * 0.34, cy + y * s), (cx + side * s * 0.1, cy + (y + 0.04) * s),
                                 (cx + side * s * 0.1, cy + (y + 0.08) * s), (cx + side * s * 0.34, cy + (y + 0.04) * s)])
                    for side in (-1, 1) for y in (-0.14, 0.02)])
    return minus(union(left, right), lines)


def shield(art, cx, cy, s):
    outer = art.polygon([(cx, cy - s * 0.42), (cx + s * 0.36, cy - s * 0.28), (cx + s * 0.32, cy + s * 0.1),
                         (cx, cy + s * 0.42), (cx - s * 0.32, cy + s * 0.1), (cx - s * 0.36, cy - s * 0.28)])
    tick = art.lines([(cx - s * 0.15, cy), (cx - s * 0.03, cy + s * 0.12), (cx + s * 0.17, cy - s * 0.12)], s * 0.08)
    return minus(outer, tick)


def check(art, cx, cy, s):
    return art.lines([(cx - s * 0.3, cy), (cx - s * 0.08, cy + s * 0.22), (cx + s * 0.32, cy - s * 0.24)], s * 0.14)


def home(art, cx, cy, s):
    roof = art.polygon([(cx, cy - s * 0.4), (cx + s * 0.42, cy - s * 0.02), (cx - s * 0.42, cy - s * 0.02)])
    house = art.rounded(cx - s * 0.28, cy - s * 0.1, cx + s * 0.28, cy + s * 0.36, s * 0.03)
    door = art.rounded(cx - s * 0.08, cy + s * 0.1, cx + s * 0.08, cy + s * 0.36, 0)
    return minus(union(roof, house), door)


def sign_in(art, cx, cy, s):
    frame = minus(art.rounded(cx - s * 0.04, cy - s * 0.38, cx + s * 0.38, cy + s * 0.38, s * 0.06),
                  art.rounded(cx + s * 0.06, cy - s * 0.28, cx + s * 0.28, cy + s * 0.28, s * 0.02))
    arrow = union(art.rounded(cx - s * 0.4, cy - s * 0.06, cx + s * 0.02, cy + s * 0.06, 0),
                  art.polygon(triangle_right(cx + s * 0.08, cy, s * 0.2, s * 0.34)))
    return union(minus(frame, art.grow(arrow, s * 0.04)), arrow)


def sign_out(art, cx, cy, s):
    frame = minus(art.rounded(cx - s * 0.38, cy - s * 0.38, cx + s * 0.04, cy + s * 0.38, s * 0.06),
                  art.rounded(cx - s * 0.28, cy - s * 0.28, cx - s * 0.06, cy + s * 0.28, s * 0.02))
    arrow = union(art.rounded(cx - s * 0.12, cy - s * 0.06, cx + s * 0.26, cy + s * 0.06, 0),
                  art.polygon(triangle_right(cx + s * 0.32, cy, s * 0.2, s * 0.34)))
    return union(minus(frame, art.grow(arrow, s * 0.04)), arrow)


def save(art, cx, cy, s):
    disk = art.rounded(cx - s * 0.36, cy - s * 0.36, cx + s * 0.36, cy + s * 0.36, s * 0.06)
    label = art.rounded(cx - s * 0.24, cy + s * 0.04, cx + s * 0.24, cy + s * 0.28, s * 0.03)
    shutter = art.rounded(cx - s * 0.16, cy - s * 0.3, cx + s * 0.12, cy - s * 0.1, s * 0.02)
    return minus(disk, union(label, shutter))


def repeat(art, cx, cy, s):
    """Two arrows chasing each other round a circle, for the rematch button."""
    r = s * 0.3
    arcs = union(art.lines(arc_points(cx, cy, r, 200, 330, 16), s * 0.1),
                 art.lines(arc_points(cx, cy, r, 20, 150, 16), s * 0.1))
    heads = []
    for angle in (330, 150):
        x, y = arc_points(cx, cy, r, angle, angle, 1)[0]
        heads.append(art.polygon(arrow_head(x, y, s * 0.17, angle + 90)))
    return union(arcs, *heads)


def trash(art, cx, cy, s):
    lid = union(art.rounded(cx - s * 0.34, cy - s * 0.3, cx + s * 0.34, cy - s * 0.2, s * 0.03),
                art.rounded(cx - s * 0.1, cy - s * 0.38, cx + s * 0.1, cy - s * 0.26, s * 0.03))
    can = art.polygon([(cx - s * 0.27, cy - s * 0.14), (cx + s * 0.27, cy - s * 0.14),
                       (cx + s * 0.22, cy + s * 0.38), (cx - s * 0.22, cy + s * 0.38)])
    slots = union(*[art.rounded(cx + x * s - s * 0.03, cy - s * 0.04, cx + x * s + s * 0.03, cy + s * 0.28, s * 0.02)
                    for x in (-0.12, 0, 0.12)])
    return union(lid, minus(can, slots))


def question(art, cx, cy, s):
    hook = art.lines(arc_points(cx, cy - s * 0.14, s * 0.2, 180, 400, 24) + [(cx, cy + s * 0.12)], s * 0.12)
    return union(hook, art.ellipse(cx, cy + s * 0.34, s * 0.08))


ICONS = {
    "pause": pause, "play": play, "step_back": step_back, "step_forward": step_forward,
    "skip_start": skip_start, "skip_end": skip_end, "back": back, "close": close,
    "undo": undo, "reset": reset, "gear": gear, "trophy": trophy, "leaderboard": leaderboard,
    "share": share, "more": more, "gamepad": gamepad, "info": info, "power": power,
    "globe": globe, "robot": robot, "person": person, "two_people": two_people, "scroll": scroll,
    "note": note, "note_off": crossed(note), "speaker": speaker, "speaker_off": crossed(speaker),
    "video": video, "community": community, "star": star, "headset": headset, "book": book,
    "shield": shield, "check": check, "home": home, "sign_in": sign_in, "sign_out": sign_out,
    "save": save, "repeat": repeat, "trash": trash, "question": question,
}
