"""Words the game shows as images: titles, player tags, mode names and the
reward-advert badge in every language."""

import icons
import palette
import widgets
from draw import Art

TITLES = {
    "popup/option/option_title.webp": "OPTIONS",
    "popup/gamecenter/gameservice_title.webp": "GAME SERVICES",
    "popup/promotion/promotion_title.webp": "PROMOTION",
    "popup/save/save_title.webp": "GAME RECORDS",
    "popup/start/start_title_class.webp": "CHOOSE YOUR CLASS",
    "select/set_title_piece.webp": "CHOOSE YOUR SIDE",
    "select/set_title_ai.webp": "COMPUTER LEVEL",
}
TITLE_SIZE = (480, 86)

TAG_SIZE = (140, 38)
TAGS = {
    "game/ingame_text_me.webp": ("ME", palette.TEAL),
    "game/ingame_text_opponent.webp": ("OPPONENT", palette.CORAL),
    "game/ingame_text_1player.webp": ("PLAYER 1", palette.TEAL),
    "game/ingame_text_2player.webp": ("PLAYER 2", palette.CORAL),
}

MODE_SIZE = (380, 56)
MODES = {
    "game/ingame_text_mode_1p.webp": "VS COMPUTER",
    "game/ingame_text_mode_2p.webp": "TWO PLAYERS",
    "game/ingame_text_mode_online.webp": "ONLINE MATCH",
}

# The reward-advert badge says "free" in the player's language, in white on a red
# dark enough for it. A word too long to stand beside the video sign at its full size
# (Russian, Vietnamese, Turkish) takes the whole badge instead of being squeezed.
AD_REWARD_SIZE = (120, 62)
AD_REWARD_TEXT_SIZE = 22
AD_REWARD_BODY = ((214, 70, 58), palette.CORAL_DARK)
AD_REWARD_EDGE = (96, 18, 16)
AD_REWARD_WORDS = {
    "ko": "무료", "en": "FREE", "ja": "無料", "zh_hant": "免費", "es": "GRATIS", "ru": "БЕСПЛАТНО",
    "pt_br": "GRÁTIS", "fr": "GRATUIT", "de": "GRATIS", "zh_hans": "免费", "it": "GRATIS", "th": "ฟรี",
    "id": "GRATIS", "vi": "MIỄN PHÍ", "hi": "मुफ़्त", "tr": "ÜCRETSİZ",
}
FONT_LANG = {"ko": "ko", "ja": "ja", "zh_hant": "zh", "zh_hans": "zh", "th": "th", "hi": "hi"}


def ad_reward(word, lang):
    w, h = AD_REWARD_SIZE
    art = Art(w, h)
    body = art.rounded(3, 3, w - 3, h - 5, 14)
    art.shadow(body, 0, 2, 2.5, opacity=0.5)
    art.paint(art.grow(body, 1.6), AD_REWARD_EDGE)
    art.paint(body, art.gradient([(0.0, AD_REWARD_BODY[0]), (1.0, AD_REWARD_BODY[1])], 3, h - 5))
    art.paint(art.rounded(6, 5, w - 6, h / 2, 10), palette.WHITE, 0.12)
    beside = 66
    if art.text_width(word, AD_REWARD_TEXT_SIZE, lang) <= beside:
        screen = icons.video(art, 27, h / 2 - 7, 30)
        art.paint(art.grow(screen, 1.4), AD_REWARD_EDGE)
        art.paint(screen, palette.WHITE)
        art.text("+1", 27, h / 2 + 14, 18, palette.GOLD_LIGHT, AD_REWARD_EDGE, 1.5, shadow=False)
        art.text(word, 82, h / 2 - 1, AD_REWARD_TEXT_SIZE, palette.WHITE, AD_REWARD_EDGE, 2, lang=lang, max_width=beside)
    else:
        art.text(word, w / 2, h / 2 - 1, AD_REWARD_TEXT_SIZE, palette.WHITE, AD_REWARD_EDGE, 2, lang=lang,
                 max_width=w - 14)
    return art.result()


def build(out):
    for path, text in TITLES.items():
        out.image(path, widgets.ribbon(*TITLE_SIZE, text))
    for path, (text, colour) in TAGS.items():
        out.image(path, widgets.pill(*TAG_SIZE, text, colour))
    for level, colour in enumerate(palette.LEVEL_COLOURS, start=1):
        out.image(f"game/ingame_text_ai{level}.webp", widgets.pill(*TAG_SIZE, f"CPU LV.{level}", colour))
    for path, text in MODES.items():
        out.image(path, widgets.lettering(*MODE_SIZE, text, 34, palette.GOLD_LIGHT, palette.NAVY_DEEP))
    for code, word in AD_REWARD_WORDS.items():
        out.image(f"game/ad_reward/ad_reward_{code}.webp", ad_reward(word, FONT_LANG.get(code)))
