"""Every plain button of the game, as one table. The engine makes the pressed and
disabled looks by tinting, so each button is one image."""

from dataclasses import dataclass, replace

import palette
import pieces
import widgets
import words
from draw import Art, mix


@dataclass(frozen=True)
class Button:
    w: int
    h: int
    skin: str
    label: str = None
    icon: str = None
    circle: bool = False
    column: bool = False
    label_size: float = None
    icon_size: float = None

    def render(self, lang=None):
        return widgets.button(self.w, self.h, self.skin, self.label, self.icon, lang, self.circle, self.column,
                              self.label_size, self.icon_size)


def tile(skin, label, icon):
    """A square option tile: a pictogram over its caption."""
    return Button(170, 170, skin, label, icon, column=True)


def bar_tile(label, icon):
    """A button of the menu's bottom bar: six of them share 720 pixels. The caption is
    as large as the tile allows: the window shows the game at little more than half
    size."""
    return Button(108, 76, "aqua", label, icon, column=True, label_size=21, icon_size=30)


def replay(icon, skin="teal"):
    return Button(124, 100, skin, icon=icon)


BUTTONS = {
    "main/main_bt_online.webp": Button(560, 130, "gold", "ONLINE MATCH", "globe"),
    "main/main_bt_1p.webp": Button(560, 130, "teal", "VS COMPUTER", "robot"),
    "main/main_bt_2p.webp": Button(290, 116, "teal", "2 PLAYERS", "two_people"),
    "main/main_bt_history.webp": Button(290, 116, "wood", "RECORDS", "scroll"),
    "main/main_bt_exit.webp": Button(72, 72, "coral", icon="power", circle=True),
    "main/main_bt_info.webp": Button(54, 54, "aqua", icon="info", circle=True),
    "main/main_top_bt_game.webp": bar_tile("SERVICES", "gamepad"),
    "main/main_top_bt_achieve.webp": bar_tile("AWARDS", "trophy"),
    "main/main_top_bt_leader.webp": bar_tile("RANKING", "leaderboard"),
    "main/main_top_bt_share.webp": bar_tile("SHARE", "share"),
    "main/main_top_bt_more.webp": bar_tile("MORE", "more"),
    "main/main_top_bt_option.webp": bar_tile("OPTIONS", "gear"),
    "game/ingame_bt_pause.webp": Button(72, 72, "aqua", icon="pause", circle=True),
    "game/story_bt_back1.webp": replay("skip_start"),
    "game/story_bt_back2.webp": replay("step_back"),
    "game/story_bt_play.webp": replay("play", "gold"),
    "game/story_bt_pause.webp": replay("pause", "gold"),
    "game/story_bt_front2.webp": replay("step_forward"),
    "game/story_bt_front1.webp": replay("skip_end"),
    "select/set_bt_back.webp": Button(96, 68, "aqua", icon="back"),
    "popup/bt_yes.webp": Button(260, 100, "green", "YES", "check"),
    "popup/bt_no.webp": Button(260, 100, "coral", "NO", "close"),
    "popup/bt_more.webp": Button(400, 100, "teal", "MORE GAMES", "more"),
    "popup/close.webp": Button(80, 80, "coral", icon="close", circle=True),
    "popup/option/option_bt_bgm_on.webp": tile("teal", "MUSIC ON", "note"),
    "popup/option/option_bt_bgm_off.webp": tile("slate", "MUSIC OFF", "note_off"),
    "popup/option/option_bt_effect_on.webp": tile("teal", "SOUND ON", "speaker"),
    "popup/option/option_bt_effect_off.webp": tile("slate", "SOUND OFF", "speaker_off"),
    "popup/option/option_bt_youtube.webp": tile("coral", "VIDEOS", "video"),
    "popup/option/option_bt_face.webp": tile("aqua", "COMMUNITY", "community"),
    "popup/option/option_bt_review.webp": tile("gold", "RATE US", "star"),
    "popup/option/option_bt_as.webp": tile("teal", "SUPPORT", "headset"),
    "popup/option/option_bt_share.webp": tile("aqua", "SHARE", "share"),
    "popup/option/option_bt_help.webp": tile("wood", "RULES", "book"),
    "popup/option/option_bt_reset.webp": tile("coral", "RESET", "reset"),
    "popup/option/option_bt_gdpr.webp": tile("green", "PRIVACY", "shield"),
    "popup/pause/pause_bt_main.webp": Button(240, 100, "teal", "MENU", "home"),
    "popup/pause/pause_bt_retry.webp": Button(240, 100, "gold", "RETRY", "reset"),
    "popup/gamecenter/gamecenter_bt_achieve.webp": Button(240, 200, "gold", "ACHIEVEMENTS", "trophy", column=True),
    "popup/gamecenter/gamecenter_bt_leader.webp": Button(240, 200, "teal", "LEADERBOARD", "leaderboard", column=True),
    "popup/gamecenter/gamecenter_bt_signin.webp": Button(420, 100, "green", "SIGN IN", "sign_in"),
    "popup/gamecenter/gamecenter_bt_signout.webp": Button(420, 100, "slate", "SIGN OUT", "sign_out"),
    "popup/result/result_bt_share.webp": Button(84, 84, "aqua", icon="share", circle=True),
    "gdpr/bt_agree_a.webp": Button(400, 100, "green", "I AGREE", "check"),
    "gdpr/bt_agree_b.webp": Button(280, 100, "green", "AGREE", "check"),
    "gdpr/bt_disagree.webp": Button(280, 100, "coral", "DISAGREE", "close"),
    "gdpr/bt_yes.webp": Button(280, 100, "green", "YES", "check"),
    "gdpr/bt_no.webp": Button(280, 100, "coral", "NO", "close"),
}

# Buttons made once per language folder: Korean (kr), Japanese (jp), every other language (en).
FOLDER_LANGS = {"en": None, "kr": "ko", "jp": "ja"}
FOLDER_OF = {lang: folder for folder, lang in FOLDER_LANGS.items()}
LOCALISED = {
    "popup/result/{}/result_bt_rematch.webp": (Button(300, 100, "gold", icon="repeat"),
                                               {"en": "REMATCH", "kr": "재대결", "jp": "再戦"}),
    "popup/result/{}/result_bt_save.webp": (Button(300, 100, "teal", icon="save"),
                                            {"en": "SAVE", "kr": "기보 저장", "jp": "棋譜保存"}),
    "popup/save/{}/save_bt_load.webp": (Button(260, 100, "green", icon="play"),
                                        {"en": "REPLAY", "kr": "불러오기", "jp": "再生"}),
    "popup/save/{}/save_bt_delete.webp": (Button(260, 100, "coral", icon="trash"),
                                          {"en": "DELETE", "kr": "삭제", "jp": "削除"}),
    "select/{}/set_bt_start.webp": (Button(420, 120, "gold", icon="play"),
                                    {"en": "START", "kr": "시작", "jp": "スタート"}),
}

# The terms screen is shown to Korean players only, so its words are Korean.
AGREE_BUTTONS = {
    "agree/OkButton.png": Button(360, 100, "green", "확인", "check"),
    "agree/LinkButton.png": Button(96, 52, "slate", "보기"),
}

UNDO_SIZE = (340, 93)


def undo_button():
    """The undo button keeps its right part clear: the game writes the number of undos
    left at x 187 and shows the reward-advert badge at x 275."""
    w, h = UNDO_SIZE
    art = Art(w, h)
    x0, y0, x1, y1 = widgets.body_box(w, h)
    widgets.raised(art, x0, y0, x1, y1, 26, "gold")
    widgets.content(art, 86, (y0 + y1) / 2, 160, y1 - y0, "gold", "UNDO", "undo", label_size=30, icon_size=44)
    art.paint(art.rounded(165, y0 + 12, 167, y1 - 12, 1), palette.GOLD_DARK, 0.5)
    return art.result()


CARD_SIDES = {
    "w": ("sand", "WHITE"),
    "b": ("slate", "BLACK"),
}
COLOUR_CARD = (304, 270)
LEVEL_CARD = (130, 140)


def colour_card(side):
    """The set-up screen's choice of side: the king of that colour over its name."""
    w, h = COLOUR_CARD
    skin, word = CARD_SIDES[side]
    art = Art(w, h)
    x0, y0, x1, y1 = widgets.body_box(w, h)
    widgets.raised(art, x0, y0, x1, y1, 30, skin)
    widgets.inset(art, x0 + 22, y0 + 18, x1 - 22, y1 - 64, 22, palette.NAVY_DEEP, 0.18)
    art.paste_centred(pieces.piece(side, "king", 176), w / 2, (y0 + y1 - 64) / 2 + 4)
    art.text(word, w / 2, y1 - 34, 38, outline_width=2.5, inks=widgets.inks(skin))
    return art.result()


def level_card(level):
    """A computer level: the number large, with one pip lit per level."""
    w, h = LEVEL_CARD
    skin = widgets.skin_from(palette.LEVEL_COLOURS[level - 1])
    art = Art(w, h)
    x0, y0, x1, y1 = widgets.body_box(w, h)
    widgets.raised(art, x0, y0, x1, y1, 22, skin)
    outline = skin[3]
    art.text("LEVEL", w / 2, y0 + 21, 21, outline_width=1.6, inks=widgets.inks(skin))
    art.text(str(level), w / 2, (y0 + y1) / 2 + 4, 58, outline_width=3.5, inks=widgets.inks(skin))
    for i in range(5):
        x = w / 2 + (i - 2) * 19
        pip = art.ellipse(x, y1 - 17, 6)
        art.paint(art.grow(pip, 1.3), outline)
        art.paint(pip, palette.GOLD_LIGHT if i < level else mix(skin[2], (0, 0, 0), 0.2))
    return art.result()


def build(out):
    for path, spec in BUTTONS.items():
        out.image(path, spec.render())
    for pattern, (spec, labels) in LOCALISED.items():
        for folder, lang in FOLDER_LANGS.items():
            if words.current() is not None and words.current() in FOLDER_OF and folder != FOLDER_OF[words.current()]:
                continue  # Korean and Japanese players see their own folder, never a copy of another
            out.image(pattern.format(folder), replace(spec, label=labels[folder]).render(lang))
    for path, spec in AGREE_BUTTONS.items():
        out.image(path, spec.render("ko"))
    out.image("game/ingame_bt_undo.webp", undo_button())
    for side in CARD_SIDES:
        out.image(f"select/set_bt_piece_{side}.webp", colour_card(side))
    for level in range(1, len(palette.LEVEL_COLOURS) + 1):
        out.image(f"select/set_bt_ai{level}.webp", level_card(level))
