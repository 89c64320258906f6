"""Colours and fonts shared by every generated image, so the screens read as one game."""

# Sea and deck: the game's two moods.
NAVY_DEEP = (7, 24, 43)
NAVY = (15, 39, 64)
SEA = (24, 84, 112)
TEAL = (31, 111, 139)
AQUA = (79, 195, 217)
FOAM = (214, 244, 248)

SAND_DARK = (226, 204, 160)
PARCHMENT = (252, 246, 230)
WOOD = (168, 107, 60)
WOOD_DARK = (104, 62, 33)

GOLD = (242, 182, 64)
GOLD_LIGHT = (255, 226, 140)
GOLD_DARK = (170, 108, 20)
CORAL = (228, 87, 76)
CORAL_DARK = (150, 40, 36)
GREEN = (76, 175, 80)
GREEN_DARK = (34, 105, 45)
SLATE = (120, 132, 146)
SLATE_DARK = (62, 72, 86)

WHITE = (255, 255, 255)
INK = (22, 28, 38)

# Button skins: body top, body bottom, lip (the darker edge under the body), outline.
BUTTON_SKINS = {
    "gold": (GOLD_LIGHT, GOLD, GOLD_DARK, (92, 56, 10)),
    "aqua": ((160, 232, 242), (58, 168, 198), (18, 88, 118), NAVY_DEEP),
    "teal": ((104, 206, 222), (24, 98, 124), (18, 70, 92), NAVY_DEEP),
    "coral": ((250, 150, 130), CORAL, CORAL_DARK, (86, 20, 18)),
    "green": ((150, 220, 120), GREEN, GREEN_DARK, (20, 60, 25)),
    "wood": ((226, 178, 124), WOOD, WOOD_DARK, (60, 34, 16)),
    "slate": ((176, 188, 200), SLATE, SLATE_DARK, (32, 38, 48)),
    "sand": (PARCHMENT, SAND_DARK, (176, 146, 98), (92, 70, 40)),
}

# Computer levels 1 to 5 warm up from green to red.
LEVEL_COLOURS = [(70, 160, 80), (40, 140, 150), (200, 140, 30), (214, 90, 50), (170, 40, 60)]

FONT_DIR = "/usr/share/fonts"
FONTS = {
    "latin": FONT_DIR + "/truetype/liberation2/LiberationSans-Bold.ttf",
    "latin_regular": FONT_DIR + "/truetype/liberation2/LiberationSans-Regular.ttf",
    "symbol": FONT_DIR + "/truetype/dejavu/DejaVuSans-Bold.ttf",
    "glyph": FONT_DIR + "/truetype/dejavu/DejaVuSans.ttf",
    "ko": FONT_DIR + "/truetype/wqy/wqy-microhei.ttc",
    "zh": FONT_DIR + "/truetype/wqy/wqy-microhei.ttc",
    "ja": FONT_DIR + "/opentype/ipafont-gothic/ipag.ttf",
    "th": FONT_DIR + "/truetype/tlwg/Loma-Bold.ttf",
    "hi": FONT_DIR + "/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
}

# Scripts drawn by fonts that have no bold face get a stroke of their own colour.
FAUX_BOLD = {"ko", "zh", "ja", "hi"}
