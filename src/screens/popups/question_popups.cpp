/*
 * Builds three yes/no popups with one shared routine. Each init describes its question by kind,
 * panel size, place and message, and initQuestion makes the panel with the parts common to them;
 * ExitPopup then adds its third button to the returned panel. A null panel means that initPopup
 * failed, and each init passes that on as false.
 */
#include "screens/popups/question_popups.h"

namespace {

constexpr const char* YES_IMAGE = "popup/bt_yes.webp";
constexpr const char* NO_IMAGE = "popup/bt_no.webp";
constexpr const char* MORE_IMAGE = "popup/bt_more.webp";
// The panels are 640 wide, so yes and no stand 150 to either side of the middle at 320.
constexpr engine::Vec2 YES_POSITION{470, 40};
constexpr engine::Vec2 NO_POSITION{170, 40};
constexpr engine::Vec2 MORE_POSITION{320, 200};
// A panel placed near the bottom stands this far above the visible area's
// lower edge.
constexpr float PANEL_BOTTOM_MARGIN = 50;

constexpr int REVIEW_MESSAGE = 0;
constexpr int EXIT_MESSAGE = 3;
constexpr int RESET_RECORD_MESSAGE = 4;

}  // namespace

engine::Node* MenuQuestionPopup::initQuestion(const Question& question)
{
    if (!initPopup(question.kind))
        return nullptr;
    engine::Node* pPanel = nullptr;
    if (question.panelPlace == PanelPlace::NearBottom) {
        const engine::Vec2 position{visibleCentre().x, m_VisibleOrigin.y + PANEL_BOTTOM_MARGIN};
        // The panel is anchored by its bottom edge, so the margin holds whatever its height.
        pPanel = addNinePatchPanel(question.panelSize, position, ANCHOR_BOTTOM_CENTRE);
    } else {
        pPanel = addNinePatchPanel(question.panelSize, visibleCentre());
    }
    addMsgLabel(*pPanel, question.message, question.messagePosition);
    addPopupButton(*pPanel, YES_IMAGE, POPUP_TAG_YES, YES_POSITION, ANCHOR_BOTTOM_CENTRE);
    // No carries the close tag, so a handler that goes by the tag treats it as a close.
    addPopupButton(*pPanel, NO_IMAGE, POPUP_TAG_CLOSE, NO_POSITION, ANCHOR_BOTTOM_CENTRE);
    return pPanel;
}

std::unique_ptr<ExitPopup> ExitPopup::createPopup()
{
    return build<ExitPopup>();
}

bool ExitPopup::init()
{
    engine::Node* pPanel =
        initQuestion({POPUP_KIND_EXIT, {640, 550}, PanelPlace::NearBottom, EXIT_MESSAGE, {320, 430}});
    if (!pPanel)
        return false;
    addPopupButton(*pPanel, MORE_IMAGE, POPUP_TAG_EXIT_MORE, MORE_POSITION, ANCHOR_BOTTOM_CENTRE);
    return true;
}

std::unique_ptr<ReviewPopup> ReviewPopup::createPopup()
{
    return build<ReviewPopup>();
}

bool ReviewPopup::init()
{
    // The returned pointer converts to bool: a panel gives true, null gives false.
    return initQuestion({POPUP_KIND_REVIEW, {640, 500}, PanelPlace::Centre, REVIEW_MESSAGE, {320, 340}});
}

std::unique_ptr<RecordInitPopup> RecordInitPopup::createPopup()
{
    return build<RecordInitPopup>();
}

bool RecordInitPopup::init()
{
    return initQuestion({POPUP_KIND_RECORD_INIT, {640, 500}, PanelPlace::Centre, RESET_RECORD_MESSAGE, {320, 340}});
}
