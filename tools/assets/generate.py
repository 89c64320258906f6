#!/usr/bin/python3
"""Writes every file the game loads into assets/. Run with Debian's Python, which has
Pillow: /usr/bin/python3 tools/assets/generate.py [--out DIR] [--only MODULE ...]"""

import argparse
import os
import sys
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import animations  # noqa: E402
import app_icons  # noqa: E402
import board  # noqa: E402
import buttons  # noqa: E402
import consent  # noqa: E402
import emblems  # noqa: E402
import files  # noqa: E402
import flags  # noqa: E402
import labels  # noqa: E402
import panels  # noqa: E402
import pieces  # noqa: E402
import scenery  # noqa: E402
import sounds  # noqa: E402
import words  # noqa: E402
from output import LanguageOutput, Output  # noqa: E402

MODULES = {
    "pieces": pieces, "board": board, "scenery": scenery, "buttons": buttons, "labels": labels,
    "emblems": emblems, "flags": flags, "panels": panels, "consent": consent, "animations": animations,
    "sounds": sounds, "files": files, "icons": app_icons,
}
# The modules whose images carry words, drawn again for every other language.
WORDED = ("buttons", "labels", "emblems", "panels", "consent")
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))
LIST = os.path.join(HERE, "assets.txt")


def run(name, root):
    """Builds one module's files; returns the paths written (relative to root)."""
    out = Output(root)
    MODULES[name].build(out)
    return out.written


def run_language(lang, root, names):
    """Draws lang's copies of the worded images of the named modules."""
    words.use(lang)
    out = LanguageOutput(root, lang)
    for name in names:
        if name in WORDED:
            MODULES[name].build(out)
    if "animations" in names:
        animations.build_language(out)
    return out.written


def stale_files(root, written):
    present = set()
    for folder, _, names in os.walk(root):
        for name in names:
            present.add(os.path.relpath(os.path.join(folder, name), root))
    return sorted(present - set(written))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=DEFAULT_OUT, help="assets folder to write (default: the repository's)")
    parser.add_argument("--only", nargs="+", choices=sorted(MODULES), help="build only these kinds of file")
    args = parser.parse_args()
    names = args.only or list(MODULES)
    with ProcessPoolExecutor() as pool:
        results = dict(zip(names, pool.map(run, names, [args.out] * len(names))))
        copies = dict(zip(words.LANGUAGES, pool.map(run_language, words.LANGUAGES, [args.out] * len(words.LANGUAGES),
                                                    [names] * len(words.LANGUAGES))))
    written = sorted(path for paths in list(results.values()) + list(copies.values()) for path in paths)
    for name in names:
        print(f"{name}: {len(results[name])} files")
    print("language copies: " + ", ".join(f"{lang} {len(paths)}" for lang, paths in copies.items()))
    if args.only:
        return 0
    for path in stale_files(args.out, written):
        os.remove(os.path.join(args.out, path))
        print("removed stale " + path)
    with open(LIST, encoding="utf-8") as f:
        missing = [p for p in f.read().split() if p not in written]
    for path in missing:
        print("not generated: " + path, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
