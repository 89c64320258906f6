#!/usr/bin/python3
"""Cuts the fallback chain's CJK fonts down to the characters the game's own
texts use, so that the browser build downloads kilobytes instead of
megabytes for them (the desktop opens the whole fonts).

Usage: subset_fonts.py SOURCE_DIR OUTPUT_DIR FONT...
Each FONT is a path under /usr/share/fonts; its cut copy is written to the
same path under OUTPUT_DIR. The characters are those of every C++ file
under SOURCE_DIR, plus printable ASCII.
"""

import os
import sys

from fontTools import subset

SYSTEM_FONTS = "/usr/share/fonts"


def game_characters(source_dir):
    characters = set(chr(c) for c in range(0x20, 0x7f))
    for folder, _, files in os.walk(source_dir):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as source:
                    characters.update(c for c in source.read() if ord(c) >= 0x80)
    return "".join(sorted(characters))


def main():
    source_dir, output_dir, fonts = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = game_characters(source_dir)
    for font in fonts:
        target = os.path.join(output_dir, os.path.relpath(font, SYSTEM_FONTS))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        options = subset.Options()
        options.font_number = 0
        options.layout_features = ["*"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        loaded = subset.load_font(font, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(loaded)
        subset.save_font(loaded, target, options)


if __name__ == "__main__":
    main()
