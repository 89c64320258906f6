/*
 * Builds the two yes/no questions on one shared layout, a panel standing near the bottom of the
 * visible area. Each popup's init hands its kind, message number and message position to
 * initQuestion, which does the rest. Presses are not handled here and go the base class's way.
 */
#include "game/popups/confirm_popups.h"

namespace {

constexpr engine::Size PANEL_SIZE{640, 500};
constexpr float PANEL_BOTTOM_MARGIN = 50;
constexpr engine::Vec2 YES_POSITION{470, 40};
constexpr engine::Vec2 NO_POSITION{170, 40};
constexpr const char* YES_IMAGE = "popup/bt_yes.webp";
constexpr const char* NO_IMAGE = "popup/bt_no.webp";

constexpr int FORFEIT_MESSAGE = 1;
constexpr int FORFEIT_AND_RESTART_MESSAGE = 2;
constexpr engine::Vec2 FORFEIT_MESSAGE_POSITION{320, 340};
constexpr engine::Vec2 FORFEIT_AND_RESTART_MESSAGE_POSITION{300, 340};

}  // namespace

bool GameConfirmPopup::initQuestion(const Question& question)
{
    // Nothing may be added before initPopup has succeeded; its failure becomes the result of init.
    if (!initPopup(question.kind))
        return false;
    const engine::Vec2 panelPosition{visibleCentre().x, m_VisibleOrigin.y + PANEL_BOTTOM_MARGIN};
    engine::Node& panel = *addNinePatchPanel(PANEL_SIZE, panelPosition, ANCHOR_BOTTOM_CENTRE);
    addPopupButton(panel, YES_IMAGE, POPUP_TAG_YES, YES_POSITION, ANCHOR_BOTTOM_CENTRE);
    // "No" carries the ordinary close tag, so declining is the same as closing the popup.
    addPopupButton(panel, NO_IMAGE, POPUP_TAG_CLOSE, NO_POSITION, ANCHOR_BOTTOM_CENTRE);
    addMsgLabel(panel, question.message, question.position);
    return true;
}

std::unique_ptr<GameExitPopup> GameExitPopup::createPopup()
{
    return build<GameExitPopup>();
}

bool GameExitPopup::init()
{
    return initQuestion({POPUP_KIND_GAME_EXIT, FORFEIT_MESSAGE, FORFEIT_MESSAGE_POSITION});
}

std::unique_ptr<GameRetryPopup> GameRetryPopup::createPopup()
{
    return build<GameRetryPopup>();
}

bool GameRetryPopup::init()
{
    return initQuestion({POPUP_KIND_GAME_RETRY, FORFEIT_AND_RESTART_MESSAGE, FORFEIT_AND_RESTART_MESSAGE_POSITION});
}
