/*
 * Lets a player choose what a promoted pawn becomes. The popup is filled in two steps: init hands
 * over only the popup's kind, and set_currentPlayer adds the panel, title and four buttons once
 * the promoting side is known. The choice travels in the pressed button's tag, not in any state
 * kept here.
 */
#include "game/popups/promotion_popup.h"

#include <array>

#include "game/board_layout.h"
#include "game/popups/game_popup_tags.h"
#include "state/shared_state.h"
#include "state/tables.h"
#include "ui/layout.h"

namespace {

constexpr const char* PANEL_IMAGE = "popup/promotion/promotion_popup.webp";
constexpr const char* TITLE_IMAGE = "popup/promotion/promotion_title.webp";
constexpr int PANEL_Z_ORDER = 0;

constexpr int CHOICE_COUNT = 4;
constexpr float FIRST_CHOICE_X = 112.5f;
constexpr float CHOICE_SPACING = 165;
constexpr float CHOICE_DROP = 20;
constexpr engine::Vec2 PIECE_ON_BUTTON{65, 67.5f};
constexpr int PIECE_Z_ORDER = 1;

// Kinds 1-4 of the piece types, in button order: queen, rook, bishop, knight.
constexpr int FIRST_CHOICE_KIND = 1;
constexpr std::array<const char*, 2> CHOICE_IMAGES = {
    "popup/promotion/promotion_bt1.webp",
    "popup/promotion/promotion_bt2.webp",
};

// A replay puts the panel's centre on BOARD_CENTRE_Y above the origin; in any other play type
// PLAYING_BOARD_OFFSET is taken off that height.
float panelY(float originY)
{
    const bool bReplay = ex_cPlayType == PLAY_TYPE_REPLAY;
    return originY + BOARD_CENTRE_Y - (bReplay ? 0 : PLAYING_BOARD_OFFSET);
}

}  // namespace

std::unique_ptr<PromotionPopup> PromotionPopup::createPopup()
{
    return build<PromotionPopup>();
}

bool PromotionPopup::init()
{
    return initPopup(POPUP_KIND_PROMOTION);
}

void PromotionPopup::set_currentPlayer(std::int8_t colour)
{
    if (m_pPanel)
        return;
    m_pPanel = addImage(*this, PANEL_IMAGE, {visibleCentre().x, panelY(m_VisibleOrigin.y)}, PANEL_Z_ORDER);
    const engine::Size panelSize = m_pPanel->content_size();
    auto title = engine::Sprite::create(TITLE_IMAGE);
    title->set_position(panelSize.width / 2, panelSize.height);
    m_pPanel->add_child(std::move(title));

    // The colour is added into the piece type below, so any value but white must become exactly
    // COLOR_BLACK, or the sum would name another piece.
    const int pieceColour = colour == COLOR_WHITE ? COLOR_WHITE : COLOR_BLACK;
    for (int i = 0; i < CHOICE_COUNT; ++i) {
        const engine::Vec2 position{FIRST_CHOICE_X + CHOICE_SPACING * i, panelSize.height / 2 - CHOICE_DROP};
        // The two button images alternate: choices 0 and 2 take the first, 1 and 3 the second. The
        // tags run from 90 to 93.
        engine::Button* pButton =
            addPopupButton(*m_pPanel, CHOICE_IMAGES[i % CHOICE_IMAGES.size()], POPUP_TAG_PROMOTION_FIRST + i, position);
        auto piece = engine::Sprite::create(pieceImage(pieceColour + FIRST_CHOICE_KIND + i));
        piece->set_position(PIECE_ON_BUTTON);
        pButton->add_child(std::move(piece), PIECE_Z_ORDER);
    }
}
