#!/usr/bin/python3
"""Makes the sample cross-promotion content set in tools/sample-content.

The set is what the maker's content host would publish: the directory
document, one category document, twelve-plus game icons and the six
decorations (a background per layout). Documents name their host as
"{BASE}", which scripts/serve-content fills in. Run with Debian's Python
(it has Pillow); the output is the same bytes every time.
"""

import argparse
import json
import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
OWN_PACKAGE = "com.quenlab.tidemark"
CATEGORY = "board"

# (package, title, colour, allow, deny): the maker's other games.
GAMES = [
    ("com.quenlab.janggi", "Janggi", (176, 58, 46), "all", "empty"),
    ("com.quenlab.baduk", "Baduk", (33, 47, 61), "all", "empty"),
    ("com.quenlab.omok", "Omok", (202, 111, 30), "all", "empty"),
    ("com.quenlab.shogi", "Shogi", (125, 60, 152), "all", "empty"),
    ("com.quenlab.xiangqi", "Xiangqi", (192, 57, 43), "all", "empty"),
    ("com.quenlab.checkers", "Checkers", (23, 32, 42), "all", "empty"),
    ("com.quenlab.reversi", "Reversi", (30, 132, 73), "all", "empty"),
    ("com.quenlab.mahjong", "Mahjong", (17, 122, 101), "all", "empty"),
    ("com.quenlab.solitaire", "Solitaire", (36, 113, 163), "all", "empty"),
    ("com.quenlab.sudoku", "Sudoku", (98, 101, 103), "all", "empty"),
    ("com.quenlab.hwatu", "Hwatu", (203, 67, 53), "KR", "empty"),
    ("com.quenlab.mancala", "Mancala", (120, 66, 18), "all", "empty"),
    ("com.quenlab.backgammon", "Backgammon", (110, 44, 0), "all", "KP"),
    (OWN_PACKAGE, "Tidemark", (20, 90, 120), "all", "empty"),
]

ICON_SIZE = 180
BACK_SIZE = 210
COLUMN_BACKGROUND = (720, 1280)
# Twice the design area: the row layout's elements are drawn at half size.
ROW_BACKGROUND = (1440, 2560)


def font(size):
    return ImageFont.truetype(FONT, size)


def centred_text(draw, box, text, size, fill):
    face = font(size)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=face)
    x = box[0] + (box[2] - box[0] - (right - left)) / 2 - left
    y = box[1] + (box[3] - box[1] - (bottom - top)) / 2 - top
    draw.text((x, y), text, font=face, fill=fill)


def icon(title, colour):
    image = Image.new("RGBA", (ICON_SIZE, ICON_SIZE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((4, 4, ICON_SIZE - 5, ICON_SIZE - 5), radius=36, fill=colour + (255,))
    draw.rounded_rectangle((18, 18, ICON_SIZE - 19, 110), radius=24, fill=(255, 255, 255, 60))
    centred_text(draw, (0, 18, ICON_SIZE, 110), title[0], 72, (255, 255, 255, 255))
    size = 26 if len(title) <= 8 else 19
    centred_text(draw, (0, 116, ICON_SIZE, 168), title, size, (255, 255, 255, 255))
    return image


def background(size):
    width, height = size
    image = Image.new("RGBA", size)
    draw = ImageDraw.Draw(image)
    for y in range(height):
        shade = y / height
        draw.line((0, y, width, y), fill=(int(18 + 30 * shade), int(40 + 60 * shade), int(70 + 80 * shade), 255))
    scale = width / COLUMN_BACKGROUND[0]
    centred_text(draw, (0, int(40 * scale), width, int(150 * scale)), "MORE GAMES", int(64 * scale),
                 (255, 236, 179, 255))
    return image


def panel(size, colour, text, text_size):
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, size[0] - 1, size[1] - 1), radius=min(size) // 4, fill=colour)
    if text:
        centred_text(draw, (0, 0, size[0], size[1]), text, text_size, (255, 255, 255, 255))
    return image


def icon_back():
    image = Image.new("RGBA", (BACK_SIZE, BACK_SIZE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, BACK_SIZE - 1, BACK_SIZE - 1), radius=40, fill=(255, 255, 255, 70),
                           outline=(255, 236, 179, 200), width=3)
    return image


def close_button():
    image = panel((80, 80), (192, 57, 43, 255), "", 0)
    draw = ImageDraw.Draw(image)
    draw.line((24, 24, 56, 56), fill=(255, 255, 255, 255), width=8)
    draw.line((56, 24, 24, 56), fill=(255, 255, 255, 255), width=8)
    return image


def decorations():
    return {
        "bg_row": background(ROW_BACKGROUND),
        "bg_col": background(COLUMN_BACKGROUND),
        "gotit": panel((170, 40), (30, 132, 73, 235), "INSTALLED", 22),
        "iconback": icon_back(),
        "more": panel((200, 80), (36, 113, 163, 255), "MORE", 34),
        "start": panel((240, 90), (202, 111, 30, 255), "START", 40),
        "close": close_button(),
    }


def category_document():
    url = "https://{BASE}/moregame/img/"
    entries = [{"AOS_PACKAGE": package, "iOS_APPID": package, "IMG_URL": url + package.split(".")[-1],
                "AOS_ALLOW_CONTRY_CODE": allow, "AOS_DENY_CONTRY_CODE": deny,
                "IOS_ALLOW_CONTRY_CODE": allow, "IOS_DENY_CONTRY_CODE": deny}
               for package, _, _, allow, deny in GAMES]
    return {
        "DENY_APPID": "empty",
        "RATE": 100,
        "BG_IMG_URL_ROW": url + "bg_row",
        "BG_IMG_URL_COL": url + "bg_col",
        "GOTIT_IMG_URL": url + "gotit",
        "ICONBACK_IMG_URL": url + "iconback",
        "MORE_IMG_URL": url + "more",
        "START_IMG_URL": url + "start",
        "X_IMG_URL": url + "close",
        "PACKAGE": entries,
    }


def directory_document():
    return {"APPS": {OWN_PACKAGE: CATEGORY},
            "CATEGORYS": {CATEGORY: "https://{BASE}/moregame/" + CATEGORY + ".json"}}


def write_json(path, document):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2)
        out.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "sample-content"))
    out = os.path.abspath(parser.parse_args().out)
    images = os.path.join(out, "moregame", "img")
    os.makedirs(images, exist_ok=True)
    write_json(os.path.join(out, "moregame", "main.json"), directory_document())
    write_json(os.path.join(out, "moregame", CATEGORY + ".json"), category_document())
    for package, title, colour, _, _ in GAMES:
        icon(title, colour).save(os.path.join(images, package.split(".")[-1] + ".png"), optimize=True)
    for name, image in decorations().items():
        image.save(os.path.join(images, name + ".png"), optimize=True)


if __name__ == "__main__":
    main()
