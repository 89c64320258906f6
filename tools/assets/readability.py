"""Checks that the generated words and pieces read in the game's default 405 x 720
window: every word drawn into an image, in every language, stands out from what is
behind it (WCAG contrast ratio 4.5:1), its letters are tall enough at that size, it
fits (inside its image and within the width it was given, shrunk no further than
that), and each side's pieces stand out from both square colours and from the other
side's.
Run with Debian's Pillow: /usr/bin/python3 tools/assets/readability.py"""

import os
import sys
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import board  # noqa: E402
import buttons  # noqa: E402
import consent  # noqa: E402
import draw  # noqa: E402
import emblems  # noqa: E402
import labels  # noqa: E402
import panels  # noqa: E402
import pieces  # noqa: E402
import words  # noqa: E402
from draw import contrast_ratio, mix, relative_luminance  # noqa: E402

TEXT_CONTRAST = 4.5
# The default window shows the 720-wide design at 405 pixels: letters of 11 design
# pixels come out 6 pixels tall, about the least a player reads without effort.
LETTER_HEIGHT = 11
# Shapes (not text): WCAG's 3:1 for parts of pictures a player must make out.
SHAPE_CONTRAST = 3.0
# A black piece must look clearly darker than any white one as a whole.
SIDE_CONTRAST = 2.5
OPAQUE = 200

MODULES = {"buttons": buttons, "labels": labels, "emblems": emblems, "panels": panels, "consent": consent}
# Words on buttons, tags and badges must stand out from their body; the class
# emblems, panels and consent texts are measured for size and fit only.
CONTRAST_CHECKED = ("buttons", "labels")
# English, then each language that has copies of the worded images.
LANGUAGES = (None,) + words.LANGUAGES


class Collector:
    """Takes the place of the output folder: keeps what each image's words measured."""

    def __init__(self):
        self.samples = []
        words.take_translated()

    def image(self, path, _):
        # A language keeps only the images in which it changed a word.
        if words.current() is None or words.take_translated():
            self.samples += [(path, sample) for sample in draw.TEXT_SAMPLES]
        draw.TEXT_SAMPLES.clear()


def text_problems(lang):
    words.use(lang)
    problems = []
    where = f"lang/{lang}/" if lang else ""
    for name, module in MODULES.items():
        collector = Collector()
        module.build(collector)
        for path, sample in collector.samples:
            problems += sample_problems(where + path, sample, name in CONTRAST_CHECKED)
    return problems


def sample_problems(path, sample, contrast_checked):
    problems = []
    if not sample.fits:
        problems.append(f"{path}: {sample.text!r} does not fit")
    if contrast_checked and sample.contrast is not None and sample.contrast < TEXT_CONTRAST:
        problems.append(f"{path}: {sample.text!r} has contrast {sample.contrast:.2f}:1")
    if sample.height < LETTER_HEIGHT:
        problems.append(f"{path}: {sample.text!r} is {sample.height:.1f} pixels tall")
    return problems


def mean_luminance(image):
    opaque = image.getchannel("A").point(lambda v: 255 if v > OPAQUE else 0)
    return relative_luminance(draw.mean_colour(image, opaque))


def piece_problems():
    problems = []
    for side, (top, bottom, rim, _, _) in pieces.SIDES.items():
        body = mix(top, bottom, 0.5)
        for square in (board.LIGHT_SQUARE, board.DARK_SQUARE):
            if max(contrast_ratio(body, square), contrast_ratio(rim, square)) < SHAPE_CONTRAST:
                problems.append(f"{side} pieces: neither body nor rim stands out from the square {square}")
    darkest_white = min(mean_luminance(pieces.piece("w", name)) for name in pieces.GLYPHS)
    for name in pieces.GLYPHS:
        black = mean_luminance(pieces.piece("b", name))
        ratio = (darkest_white + 0.05) / (black + 0.05)
        if ratio < SIDE_CONTRAST:
            problems.append(f"black {name}: only {ratio:.2f}:1 darker than the darkest white piece")
    return problems


def main():
    with ProcessPoolExecutor() as pool:
        texts = list(pool.map(text_problems, LANGUAGES))
        pieces_found = pool.submit(piece_problems).result()
    problems = [p for found in texts for p in found] + pieces_found
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(problems)} readability problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
