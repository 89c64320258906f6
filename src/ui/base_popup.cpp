/*
 * Builds the common parts of a dialog and keeps the stack of open ones. initPopup() lays down the
 * dimmer, and the add functions put the panel, buttons and message above it; a tap then runs from
 * the button through cb_popupmenu_touched() to the listener that openPopup() installed. Opening
 * disables whatever lies beneath the new popup, and closing hands control back one level at a
 * time. The list holds bare pointers while the node tree owns the popups, so openPopup() and
 * closeTopPopup() update both.
 */
#include "ui/base_popup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bridge/sound_helpers.h"
#include "engine/core/director.h"
#include "engine/services/event_log.h"
#include "state/shared_state.h"
#include "state/tables.h"

namespace {

constexpr const char* DIMMER_IMAGE = "popup/pop_back.webp";
constexpr const char* PANEL_IMAGE = "popup/popup_9patch.webp";
constexpr std::uint8_t DIMMER_OPACITY = 128;
// The dimmer image is small; these stretch it over the whole design area.
constexpr float DIMMER_SCALE_X = 22.5f;
constexpr float DIMMER_SCALE_Y = 40.0f;
constexpr int DIMMER_Z_ORDER = 0;
constexpr int PANEL_Z_ORDER = 1;
// The button group and the message are children of the panel, so their order counts among the
// panel's children, not against the dimmer.
constexpr int MENU_Z_ORDER = 1;
constexpr int MESSAGE_Z_ORDER = 1;
constexpr const char* MESSAGE_FONT = "Arial";
constexpr float MESSAGE_FONT_SIZE = 34;
// The nine-slice panel's frame lies in its outer 40 units; a message keeps
// to the parchment inside it.
constexpr float PANEL_FRAME_WIDTH = 40;

// The screen scale comes from start-up; a broken one must not blow the
// dimmer up to infinity.
float safeScreenScale(float scale)
{
    // Zero, negative, infinite and NaN scales all become 1, because initPopup() divides by the
    // result.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

void setOwnerEnabled(const PopupOwner& owner, bool bEnabled)
{
    if (owner.pMenu)
        owner.pMenu->set_enabled(bEnabled);
    if (owner.pTouchListener)
        owner.pTouchListener->set_enabled(bEnabled);
}

void logPopupEvent(const char* what, const BasePopup& popup)
{
    // std::to_string promotes the 8-bit kind to int, so the log shows a number, as in "popup open
    // 11", and not a character.
    engine::log_event(std::string("popup ") + what + " " + std::to_string(popup.getPopupType()));
}

}  // namespace

std::list<BasePopup*> BasePopup::m_pPopupList;

BasePopup::~BasePopup()
{
    // Does nothing if closeTopPopup() has already taken the entry off; it matters when a popup is
    // destroyed while still listed.
    m_pPopupList.remove(this);
}

bool BasePopup::init()
{
    const engine::Director* pDirector = engine::Director::current();
    if (!pDirector)
        return false;
    m_VisibleSize = pDirector->visible_size();
    m_VisibleOrigin = pDirector->visible_origin();
    return true;
}

void BasePopup::addEventListener(Listener listener)
{
    m_Listener = std::move(listener);
}

void BasePopup::setPopupEnabled(bool bEnabled)
{
    if (m_pMenu)
        m_pMenu->set_enabled(bEnabled);
}

bool BasePopup::isPopupBtnEnabled() const
{
    return m_pMenu && m_pMenu->is_enabled();
}

void BasePopup::cb_popupmenu_touched(engine::Button& button)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!m_Listener)
        return;
    // The owner may close this popup from the listener: removed nodes live
    // until the end of the frame, so only the listener itself, which a new
    // one could replace during the call, needs a copy to stay alive.
    const Listener listener = m_Listener;
    listener(button);
}

BasePopup* BasePopup::getTopPopup()
{
    return m_pPopupList.empty() ? nullptr : m_pPopupList.front();
}

std::int8_t BasePopup::getTopPopupType()
{
    const BasePopup* pTop = getTopPopup();
    return pTop ? pTop->getPopupType() : POPUP_KIND_NONE;
}

int BasePopup::getPopupCount()
{
    return static_cast<int>(m_pPopupList.size());
}

void BasePopup::clearPopupList()
{
    // Drops the pointers only. A popup destroyed later finds no entry to remove, which is
    // harmless.
    m_pPopupList.clear();
}

bool BasePopup::initPopup(std::int8_t kind)
{
    // The qualified name avoids virtual dispatch: a plain init() would re-enter the override of a
    // subclass that calls initPopup() from its own init().
    if (!BasePopup::init())
        return false;
    m_cPopupType = kind;
    auto dimmer = engine::Sprite::create(DIMMER_IMAGE);
    dimmer->set_position(visibleCentre());
    dimmer->set_opacity(DIMMER_OPACITY);
    // Dividing cancels the screen's own scale: at a horizontal scale of 2 the factor is 22.5 / 2 =
    // 11.25.
    dimmer->set_scale(DIMMER_SCALE_X / safeScreenScale(ex_fScreenScaleX),
                      DIMMER_SCALE_Y / safeScreenScale(ex_fScreenScaleY));
    add_child(std::move(dimmer), DIMMER_Z_ORDER);
    return true;
}

engine::Vec2 BasePopup::visibleCentre() const
{
    return {m_VisibleOrigin.x + m_VisibleSize.width / 2, m_VisibleOrigin.y + m_VisibleSize.height / 2};
}

engine::NineSlicePanel* BasePopup::addNinePatchPanel(engine::Size size, engine::Vec2 position, engine::Vec2 anchor)
{
    auto panel = engine::NineSlicePanel::create(PANEL_IMAGE, size);
    panel->set_anchor_point(anchor);
    panel->set_position(position);
    return add_child(std::move(panel), PANEL_Z_ORDER);
}

engine::ButtonGroup* BasePopup::addMenu(engine::Node& panel)
{
    // Call this once per popup. A second group would replace m_pMenu, and setPopupEnabled() would
    // no longer reach the buttons in the first.
    auto menu = engine::ButtonGroup::create();
    menu->set_position(0, 0);
    m_pMenu = panel.add_child(std::move(menu), MENU_Z_ORDER);
    return m_pMenu;
}

engine::Button* BasePopup::addPopupButton(engine::Node& panel, std::string_view imagePath, int tag,
                                          engine::Vec2 position, engine::Vec2 anchor)
{
    // Only the call that creates the group uses the panel; later buttons join the existing group
    // whatever panel is passed.
    if (!m_pMenu)
        addMenu(panel);
    // Without a pressed image the engine tints the normal one grey.
    auto button = engine::Button::create(imagePath);
    button->set_tag(tag);
    button->set_anchor_point(anchor);
    button->set_position(position);
    button->set_click_handler([this](engine::Button& pressed) { cb_popupmenu_touched(pressed); });
    return m_pMenu->add_child(std::move(button));
}

float BasePopup::messageRoom(const engine::Node& panel, float x)
{
    const float panelWidth = panel.content_size().width;
    // On a panel 600 wide, x = 200 leaves min(200, 400) - 40 = 160 on each side, so the room is
    // 320. An x within 40 of an edge would give zero or less, hence the minimum of 1.
    const float nearerSide = std::min(x, panelWidth - x) - PANEL_FRAME_WIDTH;
    return std::max(1.0f, 2 * nearerSide);
}

engine::Label* BasePopup::addMsgLabel(engine::Node& panel, int message, engine::Vec2 position)
{
    auto label = engine::Label::create(langDesc(message), MESSAGE_FONT, MESSAGE_FONT_SIZE, {},
                                       engine::TextAlign::Center);
    // This width holds only for a label centred on the position, so it depends on the centre
    // anchor set below.
    label->set_fit_width(messageRoom(panel, position.x));
    label->set_color(engine::colors::kBlack);
    label->set_anchor_point(ANCHOR_CENTRE);
    label->set_position(position);
    m_pMsgLabel = panel.add_child(std::move(label), MESSAGE_Z_ORDER);
    return m_pMsgLabel;
}

BasePopup* openPopup(const PopupOwner& owner, std::unique_ptr<BasePopup> popup, BasePopup::Listener listener,
                     const char* sound)
{
    if (!popup || !owner.pScreen)
        return nullptr;
    // Popups further down were already disabled when they were covered, so one call is enough.
    if (BasePopup* pBelow = BasePopup::getTopPopup())
        pBelow->setPopupEnabled(false);
    popup->addEventListener(std::move(listener));
    // Counted before the new popup is listed, so the first gets 20 and the second 21.
    const int zOrder = POPUP_BASE_Z_ORDER + BasePopup::getPopupCount();
    BasePopup* pPopup = owner.pScreen->add_child(std::move(popup), zOrder);
    BasePopup::m_pPopupList.push_front(pPopup);
    setOwnerEnabled(owner, false);
    playEffect(sound);
    logPopupEvent("open", *pPopup);
    return pPopup;
}

bool closeTopPopup(const PopupOwner& owner)
{
    BasePopup* pTop = BasePopup::getTopPopup();
    if (!pTop)
        return false;
    // Unlisting first makes getTopPopup() below return the uncovered popup instead of the one
    // being closed.
    BasePopup::m_pPopupList.pop_front();
    logPopupEvent("close", *pTop);
    pTop->remove_from_parent();
    if (BasePopup* pUncovered = BasePopup::getTopPopup()) {
        pUncovered->setPopupEnabled(true);
        return true;
    }
    setOwnerEnabled(owner, true);
    // Runs last, so a popup opened from this callback disables the owner again and that is not
    // undone here.
    if (owner.fnAllClosed)
        owner.fnAllClosed();
    return true;
}
