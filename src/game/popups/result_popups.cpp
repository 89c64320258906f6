/*
 * Shows how a game on this device ended. Each popup's setResult turns a result code into a Look,
 * and the shared buildResult lays out the panel from it, so the two kinds differ only in how they
 * read the code. Creation and init leave the panel out; setResult must follow before there is
 * anything to see or press. Button presses come back through cb_popupmenu_touched, which keeps
 * share for itself.
 */
#include "game/popups/result_popups.h"

#include "bridge/host_calls.h"
#include "engine/render/skeleton.h"
#include "game/popups/game_popup_tags.h"
#include "state/tables.h"
#include "ui/layout.h"

namespace {

constexpr const char* PANEL_IMAGE = "popup/result/result_popup.webp";
constexpr const char* WIN_BAR_IMAGE = "popup/result/result_bar_win.webp";
constexpr const char* LOSE_BAR_IMAGE = "popup/result/result_bar_lose.webp";
constexpr const char* DRAW_BAR_IMAGE = "popup/result/result_bar_draw.webp";
constexpr const char* AI_PICTURE = "popup/result/result_ai.webp";
constexpr const char* PLAYER1_PICTURE = "popup/result/result_1player.webp";
constexpr const char* PLAYER2_PICTURE = "popup/result/result_2player.webp";
constexpr const char* SHARE_IMAGE = "popup/result/result_bt_share.webp";
constexpr const char* CLOSE_IMAGE = "popup/close.webp";
constexpr const char* KOREAN_REMATCH_IMAGE = "popup/result/kr/result_bt_rematch.webp";
constexpr const char* JAPANESE_REMATCH_IMAGE = "popup/result/jp/result_bt_rematch.webp";
constexpr const char* ENGLISH_REMATCH_IMAGE = "popup/result/en/result_bt_rematch.webp";

constexpr const char* WIN_ANIMATION = "result_win";
// Says who won without saying "you": either player may be reading it.
constexpr const char* WINNER_ANIMATION = "result_winner";
constexpr const char* LOSE_ANIMATION = "result_lose";
constexpr const char* DRAW_ANIMATION = "result_draw";
constexpr float ANIMATION_SCALE = 1.0f;
constexpr int ANIMATION_TRACK = 0;
constexpr float WIN_LOSE_ANIMATION_DROP = 100;
// Measured from the panel's top edge like the win and lose drop, which puts the draw animation 30
// units lower than those.
constexpr float DRAW_ANIMATION_DROP = 130;

constexpr int PANEL_Z_ORDER = 1;
constexpr int ANIMATION_Z_ORDER = 1;
constexpr float BAR_DROP = 40;
constexpr float PICTURE_DROP = 20;
constexpr float REMATCH_DROP = 280;
// Counted from the panel's left edge, while CLOSE_INSET_X counts from the right edge.
constexpr float SHARE_X = 60;
constexpr float SHARE_DROP = 160;
constexpr float CLOSE_INSET_X = 60;
constexpr float CLOSE_DROP = 10;

// Result codes: 1 and 121 player 1 won (121 on the opponent's time), 2 and
// 122 player 1 lost, 3 a draw.
constexpr std::int8_t RESULT_WIN = 1;
constexpr std::int8_t RESULT_LOSE = 2;
constexpr std::int8_t RESULT_DRAW = 3;
constexpr std::int8_t RESULT_WIN_ON_TIME = 121;
constexpr std::int8_t RESULT_LOSE_ON_TIME = 122;

bool isWin(std::int8_t result)
{
    return result == RESULT_WIN || result == RESULT_WIN_ON_TIME;
}

bool isLoss(std::int8_t result)
{
    return result == RESULT_LOSE || result == RESULT_LOSE_ON_TIME;
}

// English leaves the switch and shares the final return, so the function also has an image for a
// value that matches no case.
const char* rematchImage()
{
    switch (currentImageSet()) {
    case ImageSet::Korean:
        return KOREAN_REMATCH_IMAGE;
    case ImageSet::Japanese:
        return JAPANESE_REMATCH_IMAGE;
    case ImageSet::English:
        break;
    }
    return ENGLISH_REMATCH_IMAGE;
}

}  // namespace

void GameResultPopup::cb_popupmenu_touched(engine::Button& button)
{
    // Returning here keeps the share tag from the base handler, which gets every other tag.
    if (button.tag() == POPUP_TAG_SHARE) {
        doEtcLink();
        return;
    }
    BasePopup::cb_popupmenu_touched(button);
}

void GameResultPopup::buildResult(const Look& look)
{
    // The panel pointer doubles as the "already built" mark, so the first result stays on show and
    // no second set of buttons is stacked on it.
    if (m_pPanel)
        return;
    m_pPanel = addImage(*this, PANEL_IMAGE, visibleCentre(), PANEL_Z_ORDER);
    // Positions on the panel count from its bottom left corner with y upwards, so h minus a drop
    // is a distance below the top edge.
    const auto [w, h] = m_pPanel->content_size();

    auto bar = engine::Sprite::create(look.szBarImage);
    // With the anchor at the top centre, BAR_DROP places the bar's upper edge, so bars of
    // different heights hang from the same line.
    bar->set_anchor_point(ANCHOR_TOP_CENTRE);
    bar->set_position(w / 2, h - BAR_DROP);
    m_pPanel->add_child(std::move(bar));

    auto picture = engine::Sprite::create(look.szPictureImage);
    picture->set_position(w / 2, h / 2 - PICTURE_DROP);
    m_pPanel->add_child(std::move(picture));

    auto animation = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS, ANIMATION_SCALE);
    animation->set_position(w / 2, h - look.animationDrop);
    // The last argument makes the animation repeat for as long as the panel is shown.
    animation->set_animation(ANIMATION_TRACK, look.szAnimation, true);
    m_pPanel->add_child(std::move(animation), ANIMATION_Z_ORDER);

    // The rematch button is placed from the panel's middle, the other two from its top edge; a
    // panel image of another height would shift them against each other.
    addPopupButton(*m_pPanel, rematchImage(), POPUP_TAG_REMATCH, {w / 2, h / 2 - REMATCH_DROP});
    addPopupButton(*m_pPanel, SHARE_IMAGE, POPUP_TAG_SHARE, {SHARE_X, h - SHARE_DROP});
    addPopupButton(*m_pPanel, CLOSE_IMAGE, POPUP_TAG_CLOSE, {w - CLOSE_INSET_X, h - CLOSE_DROP});
}

std::unique_ptr<AiResultPopup> AiResultPopup::createPopup()
{
    return build<AiResultPopup>();
}

// Passes on the kind alone, because the images depend on a result code that is not known yet.
bool AiResultPopup::init()
{
    return initPopup(POPUP_KIND_AI_RESULT);
}

// Reads the code from the player's side: 1 and 121 give the win look, 2 and 122 the lose look. The
// draw is the fallback, so an unknown code is shown as a draw here, unlike in
// TwoResultPopup::setResult.
void AiResultPopup::setResult(std::int8_t result)
{
    if (isWin(result))
        buildResult({WIN_BAR_IMAGE, AI_PICTURE, WIN_ANIMATION, WIN_LOSE_ANIMATION_DROP});
    else if (isLoss(result))
        buildResult({LOSE_BAR_IMAGE, AI_PICTURE, LOSE_ANIMATION, WIN_LOSE_ANIMATION_DROP});
    else
        buildResult({DRAW_BAR_IMAGE, AI_PICTURE, DRAW_ANIMATION, DRAW_ANIMATION_DROP});
}

std::unique_ptr<TwoResultPopup> TwoResultPopup::createPopup()
{
    return build<TwoResultPopup>();
}

bool TwoResultPopup::init()
{
    return initPopup(POPUP_KIND_TWO_RESULT);
}

// Player 1's result code picks the winner's picture. With code 122 player 1 lost, so the win bar
// appears with PLAYER2_PICTURE; the lose bar and lose animation are not used in this popup.
void TwoResultPopup::setResult(std::int8_t result)
{
    // Between two players someone always wins: the bar names a winner and
    // the picture shows who; only a real draw shows the draw bar. A code that
    // is neither keeps the winner's bar with the neutral picture.
    if (result == RESULT_DRAW)
        buildResult({DRAW_BAR_IMAGE, AI_PICTURE, DRAW_ANIMATION, DRAW_ANIMATION_DROP});
    else if (isWin(result))
        buildResult({WIN_BAR_IMAGE, PLAYER1_PICTURE, WINNER_ANIMATION, WIN_LOSE_ANIMATION_DROP});
    else if (isLoss(result))
        buildResult({WIN_BAR_IMAGE, PLAYER2_PICTURE, WINNER_ANIMATION, WIN_LOSE_ANIMATION_DROP});
    else
        buildResult({WIN_BAR_IMAGE, AI_PICTURE, WINNER_ANIMATION, WIN_LOSE_ANIMATION_DROP});
}
