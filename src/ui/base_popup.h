#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string_view>

#include "bridge/sound_helpers.h"
#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/scene.h"
#include "engine/render/label.h"
#include "engine/render/nine_slice.h"
#include "engine/render/sprite.h"
#include "ui/anchors.h"

// Popup kinds, the values of BasePopup::m_cPopupType. The menu's and the game
// screen's create_popup take the same numbers. There is no kind 8.
constexpr std::int8_t POPUP_KIND_NONE = 0;
constexpr std::int8_t POPUP_KIND_EXIT = 1;
constexpr std::int8_t POPUP_KIND_OPTION = 2;
constexpr std::int8_t POPUP_KIND_CLASS_SELECT = 3;
constexpr std::int8_t POPUP_KIND_CLASS_INFO = 4;
constexpr std::int8_t POPUP_KIND_GIBO = 5;
constexpr std::int8_t POPUP_KIND_REVIEW = 6;
constexpr std::int8_t POPUP_KIND_AOS_GAME_CENTER = 7;
constexpr std::int8_t POPUP_KIND_RECORD_INIT = 9;
constexpr std::int8_t POPUP_KIND_MULTI_WAITING = 10;
constexpr std::int8_t POPUP_KIND_PAUSE = 11;
constexpr std::int8_t POPUP_KIND_GAME_EXIT = 12;
constexpr std::int8_t POPUP_KIND_GAME_RETRY = 13;
constexpr std::int8_t POPUP_KIND_PROMOTION = 14;
constexpr std::int8_t POPUP_KIND_AI_RESULT = 15;
constexpr std::int8_t POPUP_KIND_TWO_RESULT = 16;
constexpr std::int8_t POPUP_KIND_MULTI_RESULT = 17;
constexpr std::int8_t POPUP_KIND_MULTI_OPP_LEAVE = 18;
constexpr std::int8_t POPUP_KIND_MULTI_ERROR = 19;
constexpr std::int8_t POPUP_KIND_GDPR_AGREE = 20;
constexpr std::int8_t POPUP_KIND_GDPR_NOTICE = 21;

// Button tags that mean the same in every popup that has them; the owner
// still tells popups apart by the kind of the top one.
constexpr int POPUP_TAG_YES = 0;
// "No" and "close" are the same tag.
constexpr int POPUP_TAG_CLOSE = 1;

// The first popup sits at this z-order on its screen, each further one a step
// higher.
constexpr int POPUP_BASE_Z_ORDER = 20;

// Every dialog: a full-screen layer with a dimmer, a panel, image buttons in
// one group and often a message. A popup reports its buttons to its owner
// screen's listener instead of acting on them; open popups form a stack in
// m_pPopupList, whose front is the popup on top.
class BasePopup : public engine::Layer {
public:
    using Listener = std::function<void(engine::Button&)>;

    // Open popups, newest first. It does not own them (the screen's tree does)
    // and lives for the whole process.
    static std::list<BasePopup*> m_pPopupList;

    BasePopup() = default;
    // Leaves the list, so that no entry outlives its popup.
    ~BasePopup() override;
    std::string_view kind() const override { return "Popup"; }

    // The build hook: reads the visible area. Subclasses build on it and
    // return false when the popup cannot be made.
    virtual bool init();

    // Buttons and the owner's listener
    // Replaces any earlier listener.
    void addEventListener(Listener listener);
    // Enables or disables all of the popup's buttons; nothing without a group.
    virtual void setPopupEnabled(bool bEnabled);
    // False when the popup has no button group.
    bool isPopupBtnEnabled() const;
    // What every button calls. The base step hands the button to the listener,
    // if one is set; popups that act on some buttons themselves override it
    // and pass the rest on to this one.
    virtual void cb_popupmenu_touched(engine::Button& button);

    std::int8_t getPopupType() const { return m_cPopupType; }
    engine::ButtonGroup* getMenu() const { return m_pMenu; }
    engine::Label* getMsgLabel() const { return m_pMsgLabel; }
    // The widest a message centred at `x` on `panel` may be: up to the
    // frame of the nearer side on both sides.
    static float messageRoom(const engine::Node& panel, float x);

    // The stack of open popups
    // The popup on top, or null when none is open.
    static BasePopup* getTopPopup();
    // The kind of the popup on top, POPUP_KIND_NONE when none is open.
    static std::int8_t getTopPopupType();
    static int getPopupCount();
    // Forgets every open popup without touching it: at start-up and when a
    // screen is left (its popups go with it).
    static void clearPopupList();

protected:
    // Makes a popup of class T and runs its build hook; null when that fails.
    template <std::derived_from<BasePopup> T>
    static std::unique_ptr<T> build()
    {
        auto popup = std::make_unique<T>();
        if (!popup->init())
            return nullptr;
        return popup;
    }

    // Building steps shared by the popups
    // The base build hook, the kind and the dimmer over the whole screen.
    bool initPopup(std::int8_t kind);
    engine::Vec2 visibleCentre() const;
    // The nine-slice panel of `size` at z-order 1, placed at `position` by
    // `anchor`.
    engine::NineSlicePanel* addNinePatchPanel(engine::Size size, engine::Vec2 position,
                                              engine::Vec2 anchor = ANCHOR_CENTRE);
    // The popup's one button group, at (0, 0) on `panel` at z-order 1.
    engine::ButtonGroup* addMenu(engine::Node& panel);
    // A button of `imagePath` (pressed: the same image tinted grey) with
    // `tag`, at `position` on the button group, which is made on `panel` if
    // there is none yet. Its taps go to cb_popupmenu_touched.
    engine::Button* addPopupButton(engine::Node& panel, std::string_view imagePath, int tag, engine::Vec2 position,
                                   engine::Vec2 anchor = ANCHOR_CENTRE);
    // Message `message` of the current language in "Arial" 34, black,
    // centred at `position` on `panel`; set smaller where that size would
    // reach past the panel's frame.
    engine::Label* addMsgLabel(engine::Node& panel, int message, engine::Vec2 position);

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    engine::ButtonGroup* m_pMenu = nullptr;
    engine::Label* m_pMsgLabel = nullptr;
    std::int8_t m_cPopupType = POPUP_KIND_NONE;
    Listener m_Listener;
};

// Opening and closing popups, for every screen that owns some. The screens
// differ only in their kinds, sounds and side calls, which they add around
// these steps.

// What an owner screen lends to the popup steps. The button group and the
// touch listener may be null (a screen that has none yet).
struct PopupOwner {
    engine::Node* pScreen = nullptr;
    engine::ButtonGroup* pMenu = nullptr;
    engine::Listener* pTouchListener = nullptr;
    // Runs when the last open popup has been closed (the menu hides the
    // adverts, the game restarts its clock).
    std::function<void()> fnAllClosed;
};

// Puts `popup` on top of the owner: disables the popup below, gives the
// popup `listener`, adds it at z-order 20 + the number already open, puts it
// at the front of the list, disables the owner's buttons and touch, and plays
// `sound` (none when null). Returns the popup; null, with nothing changed,
// when there is no popup or no screen.
BasePopup* openPopup(const PopupOwner& owner, std::unique_ptr<BasePopup> popup, BasePopup::Listener listener,
                     const char* sound = POPUP_OPEN_SOUND);

// Closes the top popup: takes it off the list and the screen, then enables
// the new top one, or, when none is left, the owner's buttons and touch and
// runs fnAllClosed. Does nothing at all when no popup is open; returns
// whether one was closed.
bool closeTopPopup(const PopupOwner& owner);
