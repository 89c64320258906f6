/*
 * Builds the two closing notices of online play, one for a departed opponent and one for an error.
 * Both share initNotice and differ in popup kind and message number.
 */
#include "online/popups/notice_popups.h"

namespace {

constexpr engine::Size PANEL_SIZE{640, 400};
constexpr engine::Vec2 CLOSE_POSITION{615, 395};
constexpr engine::Vec2 MESSAGE_POSITION{320, 200};
constexpr const char* CLOSE_IMAGE = "popup/close.webp";

// Message numbers handed to addMsgLabel, separate from the popup kinds.
constexpr int OPPONENT_LEFT_MESSAGE = 7;
constexpr int ERROR_MESSAGE = 8;

}  // namespace

// The base popup must be set up first; if that fails, nothing is added and init reports false. The
// button and label positions are relative to the 640 by 400 panel, so {320, 200} is its middle.
bool MultiNoticePopup::initNotice(std::int8_t kind, int message)
{
    if (!initPopup(kind))
        return false;
    engine::Node& panel = *addNinePatchPanel(PANEL_SIZE, visibleCentre());
    addPopupButton(panel, CLOSE_IMAGE, POPUP_TAG_CLOSE, CLOSE_POSITION);
    addMsgLabel(panel, message, MESSAGE_POSITION);
    return true;
}

std::unique_ptr<MultiOppLeavePopup> MultiOppLeavePopup::createPopup()
{
    return build<MultiOppLeavePopup>();
}

bool MultiOppLeavePopup::init()
{
    return initNotice(POPUP_KIND_MULTI_OPP_LEAVE, OPPONENT_LEFT_MESSAGE);
}

std::unique_ptr<MultiErrorPopup> MultiErrorPopup::createPopup()
{
    return build<MultiErrorPopup>();
}

bool MultiErrorPopup::init()
{
    return initNotice(POPUP_KIND_MULTI_ERROR, ERROR_MESSAGE);
}
