"""The advertising-consent board (English: shown in the EU) and the terms agreement
screen (Korean: shown to Korean players only)."""

import icons
import palette
import widgets
import words
from draw import Art

GDPR_BOARD = (677, 680)
GDPR_CONTENT = (600, 220)
GDPR_TEXTS = {"gdpr/content_gdpr.webp": words.GDPR_ABOUT, "gdpr/content_notice.webp": words.GDPR_WITHDRAW}
GDPR_TITLES = {"gdpr/title_gdpr.webp": "YOUR PRIVACY", "gdpr/title_notice.webp": "NOTICE"}

AGREE_BOARD = (680, 640)
AGREE_INNER = (640, 190)
AGREE_LINE = (600, 70)
AGREE_LINES = {
    "agree/CheckButton_Service.png": "서비스 이용약관 동의 (필수)",
    "agree/CheckButton_Privacy.png": "개인정보 처리방침 동의 (필수)",
}
CHECKBOX_X = 30  # the game puts the tick at the line's left edge + 30


def text_block(size, text, font_size):
    w, h = size
    art = Art(w, h)
    art.paint(art.text_mask(text, w / 2, h / 2, font_size, max_width=w - 10, bold=False), palette.INK)
    return art.result()


def learn_more():
    w, h = 180, 44
    art = Art(w, h)
    art.text("Learn more \u203a", w / 2, h / 2 - 2, 24, palette.TEAL, shadow=False, max_width=w - 8)
    art.paint(art.rounded(18, h - 9, w - 18, h - 7, 1), palette.TEAL)
    return art.result()


def agree_board():
    w, h = AGREE_BOARD
    art = Art(w, h)
    widgets.panel_on(art, 0, 0, w, h, radius=30, frame=14)
    art.text("두 항목에 모두 동의하시면 게임을 시작합니다.", w / 2, 440, 24, palette.WOOD_DARK,
             shadow=False, lang="ko", bold=False)
    return art.result()


def agree_inner():
    w, h = AGREE_INNER
    art = Art(w, h)
    widgets.inset(art, 2, 2, w - 2, h - 2, 20, palette.SAND_DARK, 0.6)
    art.paint(icons.shield(art, 70, h / 2, 80), palette.TEAL)
    art.text("이용약관 동의", w / 2 + 40, 64, 40, palette.NAVY, shadow=False, lang="ko")
    art.paint(art.text_mask("Tidemark를 이용하시려면\n아래 약관을 확인하고 동의해 주세요.", w / 2 + 40, 132, 22,
                            lang="ko", bold=False), palette.INK)
    return art.result()


def agree_line(text):
    w, h = AGREE_LINE
    art = Art(w, h)
    widgets.inset(art, 2, 4, w - 2, h - 4, 16, palette.WHITE, 0.7)
    box = art.rounded(CHECKBOX_X - 18, h / 2 - 18, CHECKBOX_X + 18, h / 2 + 18, 7)
    art.paint(art.grow(box, 2), palette.SLATE_DARK)
    art.paint(box, palette.WHITE)
    width = art.text_width(text, 24, "ko")
    art.text(text, CHECKBOX_X + 34 + width / 2, h / 2, 24, palette.INK, shadow=False, lang="ko")
    return art.result()


def tick():
    art = Art(44, 44)
    mark = icons.check(art, 22, 22, 40)
    art.paint(art.grow(mark, 2), palette.WHITE)
    art.paint(mark, palette.GREEN_DARK)
    return art.result()


def build(out):
    out.image("gdpr/board.webp", widgets.panel(*GDPR_BOARD, radius=30, frame=14))
    for path, text in GDPR_TEXTS.items():
        out.image(path, text_block(GDPR_CONTENT, text, 25))
    for path, text in GDPR_TITLES.items():
        out.image(path, widgets.ribbon(480, 86, text))
    out.image("gdpr/learnmore.webp", learn_more())
    out.image("agree/Board.png", agree_board())
    out.image("agree/InBoard.png", agree_inner())
    for path, text in AGREE_LINES.items():
        out.image(path, agree_line(text))
    out.image("agree/Check.png", tick())
