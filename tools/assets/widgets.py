"""The game's building blocks: raised buttons, tiles, pills, title ribbons, panels
and lettering. Every screen uses these, so the look stays the same throughout."""

from PIL import ImageChops

import icons
import palette
from draw import Art, contrast_ratio, mix

LIP = 6          # depth of the darker edge under a button, in pixels
SHADOW_ROOM = 3  # transparent margin that holds the drop shadow


def body_box(w, h):
    return SHADOW_ROOM, 2, w - SHADOW_ROOM, h - LIP - SHADOW_ROOM


def raised(art, x0, y0, x1, y1, radius, skin, circle=False):
    """Paints a raised, glossy body; returns its mask (without the lip). skin is a
    name from palette.BUTTON_SKINS or a (top, bottom, lip, outline) tuple."""
    top, bottom, lip, outline = skin_colours(skin)

    def shape(dy=0.0):
        if circle:
            return art.ellipse((x0 + x1) / 2, (y0 + y1) / 2 + dy, (x1 - x0) / 2, (y1 - y0) / 2)
        return art.rounded(x0, y0 + dy, x1, y1 + dy, radius)

    body, under = shape(), shape(LIP)
    both = ImageChops.lighter(body, under)
    art.shadow(both, 0, 2.5, 3, opacity=0.45)
    art.paint(art.grow(both, 1.6), outline)
    art.paint(under, lip)
    art.paint(body, art.gradient([(0.0, top), (1.0, bottom)], y0, y1))
    gloss_bottom = y0 + (y1 - y0) * 0.5
    gloss = ImageChops.multiply(body, art.gradient([(0.0, (255, 255, 255)), (1.0, (0, 0, 0))],
                                                   y0, gloss_bottom).convert("L"))
    art.paint(gloss, palette.WHITE, 0.32)
    rim = ImageChops.subtract(body, shape(1.6))
    art.paint(rim, palette.WHITE, 0.45)
    return body


def skin_colours(skin):
    return palette.BUTTON_SKINS[skin] if isinstance(skin, str) else skin


def inks(skin):
    """The colours a label on a body of skin may take, as (fill, outline) pairs for
    Art.text to choose from by what lies behind the label: white edged with the skin's
    outline, or dark ink edged with the body's light top."""
    top, _, _, outline = skin_colours(skin)
    return [(palette.WHITE, outline), (outline, top), (palette.INK, top)]


def skin_from(colour):
    """A button skin built around one colour."""
    return (mix(colour, (255, 255, 255), 0.35), colour, mix(colour, (0, 0, 0), 0.45), mix(colour, (0, 0, 0), 0.75))


def content(art, cx, cy, avail_w, avail_h, skin, label=None, icon=None, lang=None,
            label_size=None, icon_size=None, column=False):
    """Icon and label centred on (cx, cy): side by side, or stacked when column. A label
    and its icon take the ink that stands out most from the body behind the label."""
    outline = skin_colours(skin)[3]
    if icon and not label:
        size = icon_size or min(avail_w, avail_h) * 0.72
        emboss(art, icons.ICONS[icon](art, cx, cy, size), outline, palette.WHITE)
        return
    if not icon:
        size = label_size or avail_h * 0.5
        art.text(label, cx, cy, size, outline_width=max(1.5, size / 14), lang=lang, max_width=avail_w * 0.9,
                 inks=inks(skin))
        return
    if column:
        size = icon_size or avail_h * 0.5
        text_size = label_size or avail_h * 0.17
        text_at, text_width = (cx, cy + avail_h * 0.3), avail_w * 0.92
        icon_at, text_edge = (cx, cy - avail_h * 0.14), max(1.5, text_size / 12)
    else:
        size = icon_size or avail_h * 0.62
        text_size = label_size or avail_h * 0.42
        text_width = avail_w * 0.9 - size - 12
        text_w = art.text_width(label, text_size, lang, text_width)
        left = cx - (size + 10 + text_w) / 2
        text_at, icon_at = (left + size + 10 + text_w / 2, cy), (left + size / 2, cy)
        text_edge = max(1.5, text_size / 14)
    ink, edge = art.pick_ink(art.text_mask(label, *text_at, text_size, lang, text_width), inks(skin))
    emboss(art, icons.ICONS[icon](art, *icon_at, size), edge, ink)
    art.text(label, *text_at, text_size, ink, edge, text_edge, lang=lang, max_width=text_width)


def emboss(art, mask, outline, colour):
    edge = art.grow(mask, 1.6)
    art.shadow(edge, 0, 1.5, 1.5, opacity=0.5)
    art.paint(edge, outline)
    art.paint(mask, colour)


def button(w, h, skin="teal", label=None, icon=None, lang=None, circle=False, column=False,
           label_size=None, icon_size=None, radius=None):
    """A raised game button of exactly w x h pixels (shadow and lip included)."""
    art = Art(w, h)
    x0, y0, x1, y1 = body_box(w, h)
    r = radius if radius is not None else min((y1 - y0) * 0.3, 30)
    raised(art, x0, y0, x1, y1, r, skin, circle)
    content(art, (x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, skin, label, icon, lang,
            label_size, icon_size, column)
    return art.result()


def pill(w, h, text, colour, lang=None):
    """A rounded tag; its shading goes away from its ink (darker under white words,
    lighter under dark ones), so that mid-bright colours still carry words."""
    art = Art(w, h)
    if contrast_ratio(palette.WHITE, colour) >= contrast_ratio(palette.INK, colour):
        top, bottom = colour, mix(colour, (0, 0, 0), 0.3)
    else:
        top, bottom = mix(colour, (255, 255, 255), 0.3), colour
    dark = mix(colour, (0, 0, 0), 0.6)
    body = art.rounded(2, 2, w - 2, h - 3, (h - 5) / 2)
    art.shadow(body, 0, 1.5, 2, opacity=0.4)
    art.paint(art.grow(body, 1.4), mix(colour, (0, 0, 0), 0.55))
    art.paint(body, art.gradient([(0.0, top), (1.0, bottom)], 2, h - 3))
    art.text(text, w / 2, h / 2 - 0.5, h * 0.52, outline_width=1.6, lang=lang, max_width=w - h * 0.45,
             inks=inks((top, bottom, dark, dark)))
    return art.result()


def ribbon(w, h, text, lang=None, colour=palette.TEAL, text_size=None):
    """A title ribbon with folded tails, for popup and screen titles."""
    art = Art(w, h)
    tail = h * 0.42
    mid = h * 0.55
    back = mix(colour, (0, 0, 0), 0.45)
    for side in (-1, 1):
        x_out = w / 2 + side * (w / 2 - 2)
        x_in = w / 2 + side * (w / 2 - 2 - tail * 1.6)
        art.paint(art.polygon([(x_out, h * 0.3), (x_in, h * 0.3), (x_in, h - 4),
                               (x_out, h - 4), (x_out - side * tail * 0.6, (h * 0.3 + h - 4) / 2)]), back)
    face = art.rounded(tail * 1.2, 2, w - tail * 1.2, mid + h * 0.3 - 4, h * 0.14)
    art.shadow(face, 0, 2, 3, opacity=0.4)
    art.paint(art.grow(face, 2), palette.GOLD_DARK)
    art.paint(face, art.gradient([(0.0, mix(colour, (255, 255, 255), 0.25)), (1.0, mix(colour, (0, 0, 0), 0.2))],
                                 2, mid + h * 0.3 - 4))
    inner = ImageChops.subtract(art.rounded(tail * 1.2 + 4, 6, w - tail * 1.2 - 4, mid + h * 0.3 - 8, h * 0.1),
                                art.rounded(tail * 1.2 + 5.5, 7.5, w - tail * 1.2 - 5.5, mid + h * 0.3 - 9.5, h * 0.09))
    art.paint(inner, palette.GOLD_LIGHT, 0.7)
    size = text_size or h * 0.42
    art.text(text, w / 2, (2 + mid + h * 0.3 - 4) / 2, size, palette.WHITE, palette.NAVY_DEEP, max(1.5, size / 14),
             lang=lang, max_width=w - tail * 2.4 - 24)
    return art.result()


def panel_on(art, x0, y0, x1, y1, radius=26, frame=12, interior=palette.PARCHMENT,
             frame_top=(36, 116, 146), frame_bottom=palette.NAVY, shadow=True):
    """Paints the framed parchment panel used by every popup."""
    outer = art.rounded(x0, y0, x1, y1, radius)
    if shadow:
        art.shadow(outer, 0, 4, 6, opacity=0.5)
    art.paint(outer, art.gradient([(0.0, frame_top), (1.0, frame_bottom)], y0, y1))
    art.paint(ImageChops.subtract(outer, art.rounded(x0 + 2, y0 + 2, x1 - 2, y1 - 2, radius - 2)), palette.NAVY_DEEP)
    art.paint(ImageChops.subtract(art.rounded(x0 + 3, y0 + 3, x1 - 3, y1 - 3, radius - 3),
                                  art.rounded(x0 + 4.5, y0 + 4.5, x1 - 4.5, y1 - 4.5, radius - 4)), palette.AQUA, 0.5)
    inner = art.rounded(x0 + frame, y0 + frame, x1 - frame, y1 - frame, max(4, radius - frame))
    art.paint(art.grow(inner, 2.5), palette.GOLD)
    art.paint(inner, art.gradient([(0.0, interior), (1.0, mix(interior, palette.SAND_DARK, 0.55))], y0 + frame, y1 - frame))
    return inner


def panel(w, h, **style):
    art = Art(w, h)
    panel_on(art, 0, 0, w, h, **style)
    return art.result()


def lettering(w, h, text, size, fill=palette.WHITE, outline=palette.NAVY_DEEP, lang=None, outline_width=None):
    """A word on its own, for labels the game places as images."""
    art = Art(w, h)
    art.text(text, w / 2, h / 2, size, fill, outline, outline_width if outline_width is not None else max(1.5, size / 12),
             lang=lang, max_width=w - 8)
    return art.result()


def inset(art, x0, y0, x1, y1, radius, colour=palette.SAND_DARK, opacity=0.55):
    """A shallow recess on a panel, for grouping its content."""
    well = art.rounded(x0, y0, x1, y1, radius)
    art.paint(well, colour, opacity)
    art.paint(ImageChops.subtract(well, art.rounded(x0, y0 + 2, x1, y1, radius)), (0, 0, 0), 0.15)
    art.paint(ImageChops.subtract(art.rounded(x0, y0, x1, y1 + 1.5, radius), well), palette.WHITE, 0.6)
    return well
