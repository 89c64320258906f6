#!/usr/bin/python3
"""Checks that every file the game loads (tools/assets/assets.txt) exists under assets/
and decodes: images with Pillow, sounds with soxi, the font with FreeType, and the
animation pair against the documented format.
Run: /usr/bin/python3 tools/assets/check.py [--assets DIR]"""

import argparse
import glob
import json
import os
import subprocess
import sys

from PIL import Image, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))
LIST = os.path.join(HERE, "assets.txt")

# Every animation the game plays by name.
ANIMATIONS = (
    "text_castling", "text_enpassant", "text_promotion", "text_check", "text_checkmate", "text_stalemate",
    "text_draw", "text_overtime", "ingame_die", "result_win", "result_winner", "result_lose", "result_draw", "result_upgrade1",
    "result_upgrade2", "title_en", "title_ko", "title_ja", "set_cursor_large", "set_cursor_small",
)
KEY_VALUES = ("x", "y", "scale", "rotation", "alpha")


def check_image(path):
    with Image.open(path) as image:
        image.load()
        if image.width < 1 or image.height < 1:
            return "empty image"
    return None


def check_sound(path):
    result = subprocess.run(["soxi", path], capture_output=True, text=True)
    if result.returncode != 0:
        return result.stderr.strip()
    fields = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition(":")
        fields[name.strip()] = value.strip()
    encoding, channels, rate = (fields.get(n, "") for n in ("Sample Encoding", "Channels", "Sample Rate"))
    if encoding != "Vorbis" or channels != "1" or rate not in ("22050", "44100"):
        return f"expected mono Vorbis at 22050 or 44100 Hz, found {encoding}, {channels} channel(s), {rate} Hz"
    return None


def check_font(path):
    ImageFont.truetype(path, 20).getbbox("Class 18")
    return None


def check_text(path):
    with open(path, encoding="utf-8") as f:
        return None if f.read().strip() else "empty file"


def read_atlas(path):
    """{region: (page image name, x, y, w, h)} or raises ValueError."""
    image, regions = None, {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "image" and len(words) == 2:
                image = words[1]
            elif words[0] == "region" and len(words) == 6 and image:
                if words[1] in regions:
                    raise ValueError(f"line {number}: region {words[1]} defined twice")
                regions[words[1]] = (image,) + tuple(int(v) for v in words[2:])
            else:
                raise ValueError(f"line {number}: cannot read {line.strip()!r}")
    if not regions:
        raise ValueError("needs an image and at least one region")
    return regions


def page_sizes(assets, folder, regions):
    """{page image name: (width, height)}; a language's copy of a page stands in for it."""
    sizes = {}
    for image in {region[0] for region in regions.values()}:
        copy, own = os.path.join(assets, folder, "ani", image), os.path.join(assets, "ani", image)
        with Image.open(copy if folder and os.path.isfile(copy) else own) as page:
            sizes[image] = page.size
    return sizes


def check_animation_pair(assets, folder=""):
    """Problems with ani/chess.json and ani/chess.atlas (a language's copy of the
    atlas when folder is one), as a list of texts."""
    problems = []
    atlas_path = os.path.join(folder, "ani/chess.atlas")
    try:
        regions = read_atlas(os.path.join(assets, atlas_path))
        sizes = page_sizes(assets, folder, regions)
        with open(os.path.join(assets, "ani/chess.json"), encoding="utf-8") as f:
            document = json.load(f)
    except (OSError, ValueError) as error:
        return [f"{atlas_path}: {error}"]
    for name, (image, x, y, w, h) in regions.items():
        width, height = sizes[image]
        if x < 0 or y < 0 or w < 1 or h < 1 or x + w > width or y + h > height:
            problems.append(f"{atlas_path}: region {name} lies outside {image}")
    animations = document.get("animations", {})
    problems += [f"ani/chess.json: no animation {name}" for name in ANIMATIONS if name not in animations]
    for name, animation in animations.items():
        problems += check_clip(name, animation, regions)
    return problems


def check_clip(name, animation, regions):
    duration = animation.get("duration")
    if not isinstance(duration, (int, float)) or duration <= 0:
        return [f"{name}: needs a positive duration"]
    problems = []
    for i, bone in enumerate(animation.get("bones", [])):
        where = f"{name} bone {i}"
        if bone.get("region") not in regions:
            problems.append(f"{where}: region {bone.get('region')} is not in the atlas")
        times = [key.get("t") for key in bone.get("keys", [])]
        if not times or any(not isinstance(t, (int, float)) for t in times):
            problems.append(f"{where}: needs keys with times")
            continue
        if times != sorted(times) or times[0] < 0 or times[-1] > duration:
            problems.append(f"{where}: key times must be sorted within 0..{duration}")
        for key in bone["keys"]:
            if any(not isinstance(key.get(v, 0), (int, float)) for v in KEY_VALUES):
                problems.append(f"{where}: key at {key['t']} has a value that is not a number")
        colour = bone.get("color")
        if colour is not None and (len(colour) != 3 or any(not 0 <= c <= 255 for c in colour)):
            problems.append(f"{where}: color must be three values 0..255")
    return problems


CHECKS = {".webp": check_image, ".png": check_image, ".ogg": check_sound, ".ttf": check_font,
          ".json": check_text, ".atlas": check_text, ".vsh": check_text, ".fsh": check_text}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--assets", default=DEFAULT_ASSETS)
    args = parser.parse_args()
    with open(LIST, encoding="utf-8") as f:
        paths = f.read().split()
    problems, total = [], 0
    for relative in paths:
        full = os.path.join(args.assets, relative)
        if not os.path.isfile(full):
            problems.append(f"{relative}: missing")
            continue
        total += os.path.getsize(full)
        check = CHECKS.get(os.path.splitext(relative)[1])
        if check is None:
            problems.append(f"{relative}: no check for this kind of file")
            continue
        try:
            problem = check(full)
        except Exception as error:  # a file that makes its decoder throw is broken
            problem = str(error)
        if problem:
            problems.append(f"{relative}: {problem}")
    problems += check_animation_pair(args.assets)
    for folder in sorted(glob.glob(os.path.join(args.assets, "lang", "*"))):
        if os.path.isfile(os.path.join(folder, "ani/chess.atlas")):
            problems += check_animation_pair(args.assets, os.path.relpath(folder, args.assets))
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(paths)} files, {total / 1024 / 1024:.1f} MiB, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
