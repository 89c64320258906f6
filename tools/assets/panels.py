"""Popup panels and the pictures that sit on them. Sizes follow the layouts the
screens place them in (positions there are y-up; here they are turned into image rows)."""

from PIL import Image, ImageChops

import emblems
import icons
import palette
import pieces
import widgets
from draw import Art, mix, star_points

# The nine-slice panel: the engine stretches its middle third, so the frame and the
# rounded corners must stay inside the outer 40 pixels on every side.
NINE_SLICE = 120
DIMMER = 32  # the dimmer is scaled by 22.5 x 40 to cover 720 x 1280

RESULT_POPUP = (720, 760)
RESULT_BAR = (520, 80)  # clear of the share button at the popup's top left
RESULT_PICTURE = (600, 230)
PROMOTION_POPUP = (720, 250)
PROMOTION_BUTTON = (130, 135)
ONLINE_VS = (600, 400)
MY_CLASS = (664, 640)
RECORD_ENTRY = (600, 104)
HELP_PICTURE = (600, 1100)

RESULT_BARS = {
    "win": (palette.GOLD_LIGHT, palette.GOLD, palette.GOLD_DARK),
    "lose": ((150, 164, 186), (84, 98, 122), (40, 48, 64)),
    "draw": ((140, 214, 226), palette.TEAL, (16, 64, 84)),
}


def nine_slice():
    art = Art(NINE_SLICE, NINE_SLICE)
    widgets.panel_on(art, 0, 0, NINE_SLICE, NINE_SLICE, radius=26, frame=12, shadow=False)
    return art.result()


def dimmer():
    return Image.new("RGBA", (DIMMER, DIMMER), (0, 0, 0, 255))


def result_bar(colours):
    """The coloured band under the result headline (the headline itself is animated)."""
    w, h = RESULT_BAR
    light, mid, dark = colours
    art = Art(w, h)
    face = art.rounded(4, 3, w - 4, h - 7, 24)
    art.shadow(face, 0, 3, 3, opacity=0.45)
    art.paint(art.grow(face, 2.5), dark)
    art.paint(face, art.gradient([(0.0, light), (0.6, mid), (1.0, dark)], 3, h - 7))
    art.paint(art.rounded(16, 7, w - 16, (h - 7) * 0.45, 14), palette.WHITE, 0.25)
    for x in (34, w - 34):
        star = art.polygon(star_points(x, (h - 4) / 2, 15, 6.5))
        art.paint(art.grow(star, 1.5), dark)
        art.paint(star, palette.GOLD_LIGHT)
    return art.result()


def result_frame():
    """A recessed well behind the class block of the online result."""
    w, h = RESULT_PICTURE
    art = Art(w, h)
    widgets.inset(art, 4, 4, w - 4, h - 4, 24, palette.SAND_DARK, 0.7)
    return art.result()


def kings_picture():
    """Neutral picture for results against the computer and for drawn two-player games."""
    w, h = RESULT_PICTURE
    art = Art(w, h)
    widgets.inset(art, 4, 4, w - 4, h - 4, 24, palette.SAND_DARK, 0.7)
    mini_board(art, w / 2 - 120, h - 58, 240, 40)
    art.paste_centred(pieces.piece("w", "king", 150), w / 2 - 120, h / 2 - 14)
    art.paste_centred(pieces.piece("b", "king", 150), w / 2 + 120, h / 2 - 14)
    art.text("VS", w / 2, h / 2 - 20, 44, palette.GOLD_LIGHT, palette.NAVY_DEEP, 3.5)
    return art.result()


def mini_board(art, x, y, width, height):
    """A strip of board squares seen a little from above."""
    columns = 8
    for i in range(columns):
        colour = (240, 214, 168) if i % 2 == 0 else (160, 104, 64)
        x0, x1 = x + width * i / columns, x + width * (i + 1) / columns
        art.paint(art.polygon([(x0 + 10, y), (x1 + 10, y), (x1, y + height), (x0, y + height)]), colour)
    art.paint(art.lines([(x + 10, y), (x + width + 10, y), (x + width, y + height), (x, y + height)], 2, closed=True),
              palette.WOOD_DARK)


def winner_picture(side, title):
    """Two-player result: the winner's king beside a trophy, with the winner's name."""
    w, h = RESULT_PICTURE
    art = Art(w, h)
    widgets.inset(art, 4, 4, w - 4, h - 4, 24, palette.SAND_DARK, 0.7)
    art.glow(art.ellipse(w / 2 - 150, h / 2, 80), 20, palette.GOLD_LIGHT, 0.9)
    art.paste_centred(pieces.piece(side, "king", 160), w / 2 - 150, h / 2 - 6)
    cup = icons.trophy(art, w / 2 + 150, h / 2 - 10, 130)
    art.paint(art.grow(cup, 2.5), palette.GOLD_DARK)
    art.paint(cup, art.gradient([(0.0, palette.GOLD_LIGHT), (1.0, palette.GOLD)], h / 2 - 75, h / 2 + 55))
    art.text(title, w / 2 + 150, h - 30, 30, palette.WHITE, palette.NAVY_DEEP, 2.5)
    art.text("WINS", w / 2, h / 2 - 10, 40, palette.GOLD_LIGHT, palette.NAVY_DEEP, 3)
    return art.result()


def promotion_popup():
    w, h = PROMOTION_POPUP
    return widgets.panel(w, h, radius=28, frame=12)


def promotion_button(square):
    """Promotion choices stand on board squares, light and dark in turn."""
    w, h = PROMOTION_BUTTON
    colour = (240, 214, 168) if square == "light" else (160, 104, 64)
    skin = (mix(colour, (255, 255, 255), 0.3), colour, mix(colour, (0, 0, 0), 0.4), palette.WOOD_DARK)
    art = Art(w, h)
    x0, y0, x1, y1 = widgets.body_box(w, h)
    widgets.raised(art, x0, y0, x1, y1, 18, skin)
    return art.result()


def online_vs():
    """The matchmaking panel: the player's flag on the left, the window where candidate
    flags roll by on the right, VS between them."""
    w, h = ONLINE_VS
    art = Art(w, h)
    widgets.panel_on(art, 0, 0, w, h)
    flag_row = h - (h / 2 + 82)
    for cx, caption, icon in ((w / 2 - 155, "YOU", "person"), (w / 2 + 150, "RIVAL", "question")):
        frame = art.rounded(cx - 42, flag_row - 31, cx + 42, flag_row + 31, 8)
        art.shadow(frame, 0, 2, 3, opacity=0.4)
        art.paint(art.grow(frame, 2), palette.GOLD_DARK)
        art.paint(frame, art.gradient([(0.0, palette.NAVY), (1.0, palette.NAVY_DEEP)], flag_row - 31, flag_row + 31))
        art.paint(icons.ICONS[icon](art, cx, flag_row, 40), palette.SEA)
        art.text(caption, cx, flag_row + 50, 24, palette.NAVY, shadow=False)
    art.text("VS", w / 2, flag_row, 64, palette.GOLD, palette.NAVY_DEEP, 4)
    return art.result()


def my_class_panel():
    """The menu's class board: class display on top, the record line, and below it the
    room for the online button."""
    w, h = MY_CLASS
    art = Art(w, h)
    widgets.panel_on(art, 0, 0, w, h, radius=30, frame=14)
    widgets.inset(art, 26, 24, w - 26, 234, 22)
    widgets.inset(art, 40, 252, w - 40, 308, 18, palette.SAND_DARK, 0.8)
    art.text("ONLINE LADDER", w / 2, 350, 26, palette.WOOD, shadow=False)
    for i, level in enumerate(range(18, 0, -3)):
        badge = emblems.emblem(level).resize((34, 34), Image.Resampling.LANCZOS)
        art.paste_centred(badge, w / 2 - 150 + i * 60, 590, opacity=0.5)
    return art.result()


def record_entry(selected):
    """A row of the record list: slot number on the left, the record's name in the well."""
    w, h = RECORD_ENTRY
    art = Art(w, h)
    x0, y0, x1, y1 = widgets.body_box(w, h)
    skin = "gold" if selected else "sand"
    body = widgets.raised(art, x0, y0, x1, y1, 20, skin)
    if selected:
        art.glow(ImageChops.subtract(art.grow(body, 3), body), 3, palette.GOLD_LIGHT, 0.9)
    well_colour = palette.GOLD_DARK if selected else palette.SAND_DARK
    widgets.inset(art, 12, y0 + 10, 76, y1 - 10, 14, well_colour, 0.45)
    widgets.inset(art, 88, y0 + 10, x1 - 12, y1 - 10, 14, well_colour, 0.35)
    return art.result()


def help_picture():
    """The class help: three illustrated rules above the whole ladder. The game writes
    the rule texts into the clear bands left between the illustrations."""
    w, h = HELP_PICTURE
    art = Art(w, h)
    centre = w / 2
    arrows_row(art, centre, 60, filled_left=1, filled_right=2, level=9)
    promotion_rule(art, centre, 228)
    points_rule(art, centre, 420)
    ladder(art, centre, 700)
    return art.result()


def arrows_row(art, cx, cy, filled_left, filled_right, level):
    art.paste_centred(emblems.emblem(level).resize((96, 96), Image.Resampling.LANCZOS), cx, cy)
    for i in range(3):
        left = emblems.chevron(True, i < filled_left, palette.CORAL)
        right = emblems.chevron(False, i < filled_right, (110, 220, 90))
        art.paste_centred(left, cx - 72 - 30 * i, cy)
        art.paste_centred(right, cx + 72 + 30 * i, cy)


def promotion_rule(art, cx, cy):
    """Three filled arrows move the player one class in their direction."""
    for direction, colour, start, end in ((-1, palette.CORAL, 9, 10), (1, (110, 220, 90), 9, 8)):
        x = cx + direction * 140
        for i in range(3):
            art.paste_centred(emblems.chevron(direction < 0, True, colour), x - direction * 70 + direction * 26 * i, cy)
        art.paste_centred(emblems.emblem(end).resize((70, 70), Image.Resampling.LANCZOS), x + direction * 60, cy)
    art.paste_centred(emblems.emblem(9).resize((70, 70), Image.Resampling.LANCZOS), cx, cy)


def points_rule(art, cx, cy):
    art.paste_centred(emblems.emblem(1).resize((100, 100), Image.Resampling.LANCZOS), cx, cy - 40)
    gauge = emblems.point_gauge()
    art.paste_centred(gauge, cx, cy + 36)
    dot = emblems.win_point()
    left = cx - gauge.width / 2
    for i in range(12):
        art.paste_centred(dot, left + 79 + 16 * i, cy + 36)


def ladder(art, cx, top):
    """All eighteen classes, from 18 at the bottom left to 1 at the top right."""
    art.text("THE CLASS LADDER", cx, top, 30, palette.NAVY, shadow=False)
    per_row, step = 6, 88
    for level in range(18, 0, -1):
        index = 18 - level
        row, col = index // per_row, index % per_row
        x = cx + (col - (per_row - 1) / 2) * step
        y = top + 320 - row * 120
        art.paste_centred(emblems.emblem(level).resize((80, 80), Image.Resampling.LANCZOS), x, y)
        art.text(f"{level}", x, y + 50, 16, palette.NAVY, shadow=False)
    for row in range(3):
        y = top + 320 - row * 120
        arrow = art.polygon(icons.triangle_right(cx + 3 * step + 4, y, 12, 18))
        art.paint(arrow, palette.WOOD, 0.6)
    art.paint(art.lines([(cx - 2.8 * step, top + 362), (cx + 2.8 * step, top + 362)], 2), palette.WOOD, 0.4)


def build(out):
    out.image("popup/popup_9patch.webp", nine_slice())
    out.image("popup/pop_back.webp", dimmer())
    out.image("popup/result/result_popup.webp", widgets.panel(*RESULT_POPUP, radius=32, frame=14))
    for name, colours in RESULT_BARS.items():
        out.image(f"popup/result/result_bar_{name}.webp", result_bar(colours))
    out.image("popup/result/result_class.webp", result_frame())
    out.image("popup/result/result_ai.webp", kings_picture())
    out.image("popup/result/result_1player.webp", winner_picture("w", "PLAYER 1"))
    out.image("popup/result/result_2player.webp", winner_picture("b", "PLAYER 2"))
    out.image("popup/promotion/promotion_popup.webp", promotion_popup())
    out.image("popup/promotion/promotion_bt1.webp", promotion_button("light"))
    out.image("popup/promotion/promotion_bt2.webp", promotion_button("dark"))
    out.image("popup/online/online_vs.webp", online_vs())
    out.image("main/main_myclass.webp", my_class_panel())
    out.image("popup/save/save_bt_list.webp", record_entry(False))
    out.image("popup/save/save_bt_list_select.webp", record_entry(True))
    out.image("popup/save/save_new.webp", widgets.pill(84, 44, "NEW", palette.CORAL))
    out.image("popup/etc/main_class.webp", help_picture())
