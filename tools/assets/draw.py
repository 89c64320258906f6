"""Drawing primitives: every image is painted at a multiple of its size and scaled
down at the end, so edges come out smooth without an anti-aliasing renderer."""

import math
from functools import lru_cache

from collections import namedtuple

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageStat

import palette
import words

SUPERSAMPLE = 4


@lru_cache(maxsize=None)
def font(kind, size):
    """A font of the given kind (a key of palette.FONTS) at a pixel size."""
    return ImageFont.truetype(palette.FONTS[kind], size, layout_engine=ImageFont.Layout.RAQM)


def script_of(text, lang=None):
    """The font kind that can draw text; lang decides for Han characters shared by
    Chinese and Japanese, which look foreign in the other country's font."""
    if lang in ("ja", "zh", "ko", "th", "hi"):
        return lang
    for ch in text:
        code = ord(ch)
        if 0xAC00 <= code <= 0xD7A3 or 0x1100 <= code <= 0x11FF:
            return "ko"
        if 0x3040 <= code <= 0x30FF:
            return "ja"
        if 0x4E00 <= code <= 0x9FFF:
            return "zh"
        if 0x0E00 <= code <= 0x0E7F:
            return "th"
        if 0x0900 <= code <= 0x097F:
            return "hi"
    return "latin"


# Every text drawn in this process: what it says, the height of its letters in final
# pixels and its contrast ratio (None for letters drawn on nothing, without outline).
TextSample = namedtuple("TextSample", "text height contrast fits")
TEXT_SAMPLES = []


def relative_luminance(colour):
    """WCAG 2 relative luminance of an sRGB colour."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast_ratio(a, b):
    """WCAG 2 contrast ratio of two colours, 1 to 21."""
    la, lb = sorted((relative_luminance(a), relative_luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def mean_colour(image, mask):
    """Mean RGB of image where mask is set, weighted by the mask."""
    return tuple(ImageStat.Stat(image.convert("RGB"), mask).mean)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    """Colour between c0 and c1 (tuples of equal length)."""
    return tuple(round(lerp(a, b, t)) for a, b in zip(c0, c1))


def with_alpha(colour, alpha):
    return tuple(colour[:3]) + (round(alpha),)


class Art:
    """A transparent image of w x h pixels, painted at SUPERSAMPLE times that size.
    Coordinates are final pixels, origin top-left, y down."""

    def __init__(self, w, h, ss=SUPERSAMPLE, background=None):
        self.w, self.h, self.ss = w, h, ss
        colour = with_alpha(background, 255) if background else (0, 0, 0, 0)
        self.img = Image.new("RGBA", (round(w * ss), round(h * ss)), colour)

    # Geometry in final pixels, scaled to the working resolution.
    def px(self, v):
        return round(v * self.ss)

    def box(self, x0, y0, x1, y1):
        return (self.px(x0), self.px(y0), self.px(x1) - 1, self.px(y1) - 1)

    def new_mask(self):
        return Image.new("L", self.img.size, 0)

    # Masks
    def rounded(self, x0, y0, x1, y1, radius):
        mask = self.new_mask()
        ImageDraw.Draw(mask).rounded_rectangle(self.box(x0, y0, x1, y1), self.px(radius), fill=255)
        return mask

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        mask = self.new_mask()
        ImageDraw.Draw(mask).ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
        return mask

    def ring(self, cx, cy, r_out, r_in):
        return ImageChops.subtract(self.ellipse(cx, cy, r_out), self.ellipse(cx, cy, r_in))

    def polygon(self, points):
        mask = self.new_mask()
        ImageDraw.Draw(mask).polygon([(self.px(x), self.px(y)) for x, y in points], fill=255)
        return mask

    def lines(self, points, width, closed=False):
        mask = self.new_mask()
        pts = [(self.px(x), self.px(y)) for x, y in points]
        if closed:
            pts.append(pts[0])
        ImageDraw.Draw(mask).line(pts, fill=255, width=self.px(width), joint="curve")
        for x, y in pts:
            r = self.px(width) / 2
            ImageDraw.Draw(mask).ellipse((x - r, y - r, x + r, y + r), fill=255)
        return mask

    def full(self):
        return Image.new("L", self.img.size, 255)

    # Fills
    def gradient(self, stops, y0=0, y1=None, horizontal=False):
        """A full-size fill running through stops [(t, colour), ...] between two lines."""
        length = self.img.size[0] if horizontal else self.img.size[1]
        a = self.px(y0)
        b = self.px(self.w if horizontal else self.h) if y1 is None else self.px(y1)
        column = Image.new("RGBA", (1, length))
        for i in range(length):
            t = min(1.0, max(0.0, (i - a) / max(1, b - a)))
            column.putpixel((0, i), with_alpha(sample_stops(stops, t), 255))
        if horizontal:
            column = column.transpose(Image.Transpose.ROTATE_270).transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        return column.resize(self.img.size, Image.Resampling.NEAREST)

    def radial(self, cx, cy, radius, inner, outer):
        """A full-size fill from inner at (cx, cy) to outer at radius and beyond."""
        # The stock gradient is 0 at its centre and 255 at half its 256-pixel width.
        side = max(1, self.px(radius) * 2)
        grad = Image.radial_gradient("L").resize((side, side), Image.Resampling.BILINEAR)
        field = Image.new("L", self.img.size, 255)
        field.paste(grad, (self.px(cx) - grad.size[0] // 2, self.px(cy) - grad.size[1] // 2))
        a = Image.new("RGBA", self.img.size, with_alpha(inner, 255))
        b = Image.new("RGBA", self.img.size, with_alpha(outer, 255))
        return Image.composite(b, a, field)

    def paint(self, mask, fill, opacity=1.0):
        """Paints fill (a colour, with optional alpha, or a full-size RGBA image) through mask."""
        if isinstance(fill, tuple):
            layer = Image.new("RGBA", self.img.size, with_alpha(fill, 255))
            alpha = mask if len(fill) == 3 else scale_mask(mask, fill[3] / 255)
        else:
            layer = fill.copy()
            alpha = ImageChops.multiply(fill.getchannel("A"), mask)
        if opacity < 1.0:
            alpha = scale_mask(alpha, opacity)
        layer.putalpha(alpha)
        self.img.alpha_composite(layer)

    def shadow(self, mask, dx=0, dy=3, blur=4, colour=(0, 0, 0), opacity=0.45):
        soft = mask.filter(ImageFilter.GaussianBlur(self.px(blur))) if blur else mask
        self.paint(shift_mask(soft, self.px(dx), self.px(dy)), colour, opacity)

    def glow(self, mask, blur, colour, opacity=1.0, strength=1.0):
        soft = mask.filter(ImageFilter.GaussianBlur(self.px(blur)))
        if strength != 1.0:
            soft = scale_mask(soft, strength)
        self.paint(soft, colour, opacity)

    def grow(self, mask, width):
        """mask widened by about width pixels, with a soft edge."""
        return grow_mask(mask, self.px(width))

    def paste(self, image, x, y, opacity=1.0):
        """Pastes a finished (final-resolution) image with its top-left at (x, y), scaled up."""
        big = image.resize((self.px(image.width), self.px(image.height)), Image.Resampling.LANCZOS)
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(big, (self.px(x), self.px(y)))
        if opacity < 1.0:
            layer.putalpha(scale_mask(layer.getchannel("A"), opacity))
        self.img.alpha_composite(layer)

    def paste_centred(self, image, cx, cy, opacity=1.0):
        self.paste(image, cx - image.width / 2, cy - image.height / 2, opacity)

    # Text
    def text_mask(self, text, cx, cy, size, lang=None, max_width=None, bold=True, spacing=1.15):
        """Mask of text (may hold line breaks) centred on (cx, cy); shrunk to max_width."""
        mask, _ = text_mask(text, self.px(size), lang, bold, spacing,
                            None if max_width is None else self.px(max_width))
        out = self.new_mask()
        out.paste(mask, (self.px(cx) - mask.width // 2, self.px(cy) - mask.height // 2))
        return out

    def text_width(self, text, size, lang=None, max_width=None, bold=True):
        """Width in final pixels that text takes at size (after any shrinking to max_width)."""
        mask, _ = text_mask(text, self.px(size), lang, bold, 1.15,
                            None if max_width is None else self.px(max_width))
        return mask.width / self.ss

    def text(self, text, cx, cy, size, fill=palette.WHITE, outline=None, outline_width=0,
             shadow=True, lang=None, max_width=None, bold=True, inks=None):
        """Game-style lettering: optional drop shadow, outline and flat or gradient fill.
        inks, a list of (fill, outline) pairs, replaces both by the pair whose fill
        stands out most from what is already painted behind the text."""
        mask = self.text_mask(text, cx, cy, size, lang, max_width, bold)
        if inks:
            fill, outline = self.pick_ink(mask, inks)
        edge = self.grow(mask, outline_width) if outline and outline_width else mask
        behind = self.img.copy()
        if shadow:
            self.shadow(edge, 0, max(1.0, size / 18), max(1.0, size / 16), opacity=0.5)
        if outline and outline_width:
            self.paint(edge, outline)
        self.paint(mask, fill)
        TEXT_SAMPLES.append(self.measure_text(text, mask, behind, outline, max_width))
        return mask

    def pick_ink(self, mask, inks):
        """Of (fill, outline) pairs, the one whose fill stands out most from what is
        painted behind mask."""
        ground = mean_colour(self.img, self.grow(mask, 2))
        return max(inks, key=lambda pair: contrast_ratio(pair[0], ground))

    def measure_text(self, text, mask, behind, outline, max_width=None):
        """What a reader sees of text just drawn: the colour of its letters against the
        colour behind them (the outline where the letters stand on nothing), the
        height of its letters in final pixels, and whether the whole text lies inside
        the image and inside the width it was given."""
        box = mask.getbbox() or (0, 0, 0, 0)
        # Measured on the text's surroundings only: the same numbers, far less to blur.
        margin = self.px(8)
        area = (max(0, box[0] - margin), max(0, box[1] - margin), min(self.img.width, box[2] + margin),
                min(self.img.height, box[3] + margin)) if mask.getbbox() else (0, 0) + self.img.size
        part, seen, under = mask.crop(area), self.img.crop(area), behind.crop(area)
        core = part.point(lambda v: 255 if v >= 224 else 0)
        ink = mean_colour(seen, core)
        around = self.grow(part, 2)
        ground = mean_colour(under, around)
        opaque = ImageStat.Stat(under.getchannel("A"), around).mean[0] / 255
        if opaque < 0.5:
            ground = outline
        lines = text.count("\n") + 1
        height = (box[3] - box[1]) / self.ss / lines
        return TextSample(words.translate(text), height, contrast_ratio(ink, ground) if ground else None,
                          self.fits(box, max_width))

    def fits(self, box, max_width):
        """Whether ink in box keeps a pixel clear of the image's edges and, given a
        width, is no wider than it (half a pixel of rounding allowed)."""
        margin = self.ss
        inside = box[0] >= margin and box[1] >= margin and box[2] <= self.img.width - margin \
            and box[3] <= self.img.height - margin
        return inside and (max_width is None or (box[2] - box[0]) / self.ss <= max_width + 0.5)

    def result(self, scale=1.0):
        """The finished image at its final size, or scaled by scale (drawings made on a
        unit grid and wanted larger)."""
        size = (round(self.w * scale), round(self.h * scale))
        if size == self.img.size:
            return self.img
        return self.img.resize(size, Image.Resampling.LANCZOS)


def sample_stops(stops, t):
    """Colour at t along stops [(t, colour), ...] sorted by t."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / max(1e-9, t1 - t0))
    return stops[-1][1]


def shift_mask(mask, dx, dy):
    """mask moved by (dx, dy) pixels; what leaves the image is dropped."""
    out = Image.new("L", mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def scale_mask(mask, factor):
    return mask.point(lambda v: min(255, round(v * factor)))


def grow_mask(mask, width_px):
    """Dilates mask by roughly width_px pixels: a blur, then a steep curve that keeps
    the soft rim instead of a stair-stepped edge."""
    if width_px <= 0:
        return mask
    soft = mask.filter(ImageFilter.GaussianBlur(width_px / 1.8))
    return ImageChops.lighter(mask, soft.point(lambda v: 0 if v < 6 else min(255, (v - 6) * 12)))


@lru_cache(maxsize=None)
def _line_mask(line, size, kind, bold):
    kind_used = kind if (bold or kind != "latin") else "latin_regular"
    f = font(kind_used, size)
    lang = {"hi": "hi", "th": "th", "ja": "ja", "ko": "ko", "zh": "zh"}.get(kind)
    left, top, right, bottom = f.getbbox(line, language=lang)
    pad = max(2, size // 6)
    stroke = max(1, size // 28) if (bold and kind in palette.FAUX_BOLD) else 0
    w = right - left + 2 * pad + 2 * stroke
    ascent, descent = f.getmetrics()
    h = ascent + descent + 2 * pad + 2 * stroke
    mask = Image.new("L", (max(1, w), h), 0)
    ImageDraw.Draw(mask).text((pad + stroke - left, pad + stroke), line, font=f, fill=255,
                              language=lang, stroke_width=stroke, stroke_fill=255)
    return mask, ascent + descent


def text_mask(text, size_px, lang=None, bold=True, spacing=1.15, max_width_px=None):
    """Mask of centred lines of text, tight horizontally, in the language in use
    (words.use); returns (mask, line height)."""
    translated = words.translate(text)
    # A text the language left alone (a number, a name) keeps the font it has in English.
    kind = script_of(translated, words.font_lang(lang) if translated != text else lang)
    text = translated
    lines = text.split("\n")
    while True:
        masks = [_line_mask(line, size_px, kind, bold) for line in lines]
        width = max(m[0].width for m in masks)
        if max_width_px is None or width <= max_width_px or size_px < 8:
            break
        size_px = max(8, int(size_px * max_width_px / width))
    line_height = round(masks[0][1] * spacing)
    height = line_height * (len(lines) - 1) + masks[-1][0].height
    out = Image.new("L", (width, height), 0)
    for i, (m, _) in enumerate(masks):
        out.paste(m, ((width - m.width) // 2, i * line_height))
    bbox = out.getbbox() or (0, 0, 1, 1)
    # Keep the vertical box of the font (not of the ink) so lines of text share a baseline.
    return out.crop((bbox[0], 0, bbox[2], height)), line_height


def star_points(cx, cy, r_out, r_in, points=5, rotation=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rotation + i * 180 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def regular_polygon(cx, cy, r, sides, rotation=-90):
    return [(cx + r * math.cos(math.radians(rotation + i * 360 / sides)),
             cy + r * math.sin(math.radians(rotation + i * 360 / sides))) for i in range(sides)]


def trim(image, pad=0):
    """Crops an image to its visible pixels plus pad."""
    bbox = image.getchannel("A").getbbox()
    if not bbox:
        return image
    x0, y0, x1, y1 = bbox
    return image.crop((max(0, x0 - pad), max(0, y0 - pad), min(image.width, x1 + pad),
                       min(image.height, y1 + pad)))
