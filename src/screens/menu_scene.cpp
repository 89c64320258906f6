/*
 * Builds the main menu and turns button presses, touches, the back key and queued messages into
 * popups or a change of screen. Screen buttons are looked up in BUTTONS by tag, popup buttons in
 * POPUP_ROUTES by tag and the kind of the top popup. What the next screen needs travels in shared
 * globals such as ex_cPlayType, ex_cPlayer1 and ex_cPlayer2, which are set before the switch. A
 * path to another screen first calls pre_replaceScene, then replaces the screen at once or from a
 * short one-shot timer.
 */
#include "screens/menu_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bridge/host_calls.h"
#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "engine/core/director.h"
#include "engine/render/skeleton.h"
#include "game/game_scene.h"
#include "ladder/class_popups.h"
#include "online/popups/multi_waiting_popup.h"
#include "screens/manager_hooks.h"
#include "screens/menu_popups.h"
#include "screens/popups/game_center_popup.h"
#include "screens/popups/gibo_popup.h"
#include "screens/popups/option_popup.h"
#include "screens/popups/question_popups.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "state/tables.h"
#include "ui/screen_flow.h"

namespace {

constexpr const char* BACKGROUND_IMAGE = "common/main_bg.webp";
constexpr const char* BOTTOM_BAR_IMAGE = "common/main_top.webp";
constexpr const char* CLASS_PANEL_IMAGE = "main/main_myclass.webp";
constexpr const char* CLASS_INFO_IMAGE = "main/main_bt_info.webp";
// Three animations of the one skeleton; forCurrentImageSet picks the one that plays.
constexpr ImageSetChoice TITLE_ANIMATION{"title_ko", "title_ja", "title_en"};
constexpr const char* OWN_STORE_PACKAGE = "com.quenlab.tidemark";

constexpr int BACKGROUND_Z_ORDER = 0;
constexpr int DECOR_Z_ORDER = 1;
constexpr int CLASS_INFO_Z_ORDER = 2;
constexpr int MENU_Z_ORDER = 2;

// Each point is a fraction of the visible area followed by an offset: {1, 0.5f, -34, 385} lies 34
// in from the right edge and 385 above the middle.
constexpr ScreenPoint BOTTOM_BAR_POINT{0.5f, 0, 0, -10};
constexpr ScreenPoint CLASS_PANEL_POINT{0.5f, 0.5f, 0, 100};
constexpr ScreenPoint TITLE_POINT{0.5f, 1, 0, -120};
constexpr ScreenPoint CLASS_INFO_ICON_POINT{1, 0.5f, -34, 385};

// The six buttons of the bottom bar stand in a row.
constexpr float BAR_FIRST_X = 60;
constexpr float BAR_STEP_X = 120;
constexpr float BAR_Y = 38;
// Index 0 stands at x 60, index 5 at 60 + 120 * 5 = 660.
constexpr ScreenPoint barPoint(int index)
{
    return {0, 0, BAR_FIRST_X + BAR_STEP_X * index, BAR_Y};
}

// Popup buttons above this tag are the popups' own business (list entries).
constexpr int LAST_MENU_POPUP_TAG = 99;

// The GDPR popups' tags; the popups come with the consent screens.
constexpr int TAG_GDPR_CLOSE = 97;
constexpr int TAG_OPEN_GDPR_NOTICE = 98;
constexpr int TAG_GDPR_DETAIL = 99;

// A text number for langDesc, not a message kind of the queue.
constexpr int NO_NETWORK_MESSAGE = 5;
constexpr int NO_SLOT = -1;

// The review counter (ex_cInfo byte 3): the game screen raises it from 0 to 1
// and from 1 to 2 as the first two games end; the menu then parks it at 10,
// where it stays and prompts no more.
constexpr std::int8_t REVIEW_AFTER_FIRST_GAME = 1;
// Also the mark below which a replay starts without an advert.
constexpr std::int8_t REVIEW_DONE = 10;

// A value that is neither colour gives white, so the result is a real colour for any input.
std::int8_t otherColour(std::int8_t colour)
{
    return colour == COLOR_WHITE ? COLOR_BLACK : COLOR_WHITE;
}

}  // namespace

// There is no tag field: a row's index becomes the button's tag in build_buttons and leads back to
// the row on a press. Moving a row without its TAG_ constant would leave the constant naming
// another button.
struct MenuScene::ButtonSpec {
    const char* szImage;
    ScreenPoint point;
    engine::Vec2 anchor;
    Action action;
};

// In tag order.
const MenuScene::ButtonSpec MenuScene::BUTTONS[BUTTON_COUNT] = {
    {"main/main_top_bt_game.webp", barPoint(0), ANCHOR_CENTRE, &MenuScene::open_game_services},
    {"main/main_top_bt_achieve.webp", barPoint(1), ANCHOR_CENTRE, &MenuScene::open_achievements},
    {"main/main_top_bt_leader.webp", barPoint(2), ANCHOR_CENTRE, &MenuScene::open_leaderboards},
    {"main/main_top_bt_share.webp", barPoint(3), ANCHOR_CENTRE, &MenuScene::open_share},
    {"main/main_top_bt_more.webp", barPoint(4), ANCHOR_CENTRE, &MenuScene::open_more_or_homepage},
    {"main/main_top_bt_option.webp", barPoint(5), ANCHOR_CENTRE, &MenuScene::open_options},
    {"main/main_bt_exit.webp", {1, 1, -20, -20}, ANCHOR_TOP_RIGHT, &MenuScene::open_exit},
    {"main/main_bt_online.webp", {0.5f, 0.5f, 0, -60}, ANCHOR_CENTRE, &MenuScene::start_online},
    {"main/main_bt_1p.webp", {0.5f, 0.5f, 0, -310}, ANCHOR_CENTRE, &MenuScene::start_one_player},
    {"main/main_bt_2p.webp", {0.5f, 0.5f, -157, -470}, ANCHOR_CENTRE, &MenuScene::start_two_players},
    {"main/main_bt_history.webp", {0.5f, 0.5f, 157, -470}, ANCHOR_CENTRE, &MenuScene::open_records},
};

// Rows for one kind stand above the ANY_POPUP_KIND row of the same tag: "yes" leaves the
// application from the exit popup, but merely closes a popup that has no row of its own. Keep that
// order, since a search from the top would otherwise stop at the general row.
const PopupRoute<MenuScene> MenuScene::POPUP_ROUTES[] = {
    {POPUP_TAG_YES, POPUP_KIND_EXIT, &MenuScene::leave_application},
    {POPUP_TAG_YES, POPUP_KIND_REVIEW, &MenuScene::accept_review},
    {POPUP_TAG_YES, POPUP_KIND_RECORD_INIT, &MenuScene::reset_online_record},
    {POPUP_TAG_YES, POPUP_KIND_GDPR_NOTICE, &MenuScene::withdraw_consent_and_leave},
    {POPUP_TAG_YES, ANY_POPUP_KIND, &MenuScene::close_popup},
    {POPUP_TAG_CLOSE, POPUP_KIND_MULTI_WAITING, &MenuScene::exception_proc},
    {POPUP_TAG_CLOSE, ANY_POPUP_KIND, &MenuScene::close_popup},
    {POPUP_TAG_EXIT_MORE, ANY_POPUP_KIND, &MenuScene::open_more_or_homepage},
    {OPTION_TAG_RESET_RECORD, ANY_POPUP_KIND, &MenuScene::open_record_init},
    {OPTION_TAG_GDPR, ANY_POPUP_KIND, &MenuScene::open_gdpr_agree},
    {POPUP_TAG_START_CLASS_18, ANY_POPUP_KIND, &MenuScene::choose_class_18},
    {POPUP_TAG_START_CLASS_10, ANY_POPUP_KIND, &MenuScene::choose_class_10},
    {GAME_CENTER_TAG_ACHIEVEMENTS, ANY_POPUP_KIND, &MenuScene::open_achievements},
    {GAME_CENTER_TAG_LEADERBOARDS, ANY_POPUP_KIND, &MenuScene::open_leaderboards},
    {GAME_CENTER_TAG_SIGN_IN, ANY_POPUP_KIND, &MenuScene::sign_in},
    {GAME_CENTER_TAG_SIGN_OUT, ANY_POPUP_KIND, &MenuScene::sign_out},
    {GIBO_TAG_LOAD, ANY_POPUP_KIND, &MenuScene::replay_selected_record},
    {GIBO_TAG_DELETE, ANY_POPUP_KIND, &MenuScene::delete_selected_record},
    {TAG_GDPR_CLOSE, ANY_POPUP_KIND, &MenuScene::close_popup},
    {TAG_OPEN_GDPR_NOTICE, ANY_POPUP_KIND, &MenuScene::open_gdpr_notice},
    {TAG_GDPR_DETAIL, ANY_POPUP_KIND, &MenuScene::show_gdpr_detail},
};

// Building

std::unique_ptr<engine::Scene> MenuScene::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<MenuScene> MenuScene::create()
{
    std::unique_ptr<MenuScene> layer(new MenuScene());
    layer->init();
    return layer;
}

void MenuScene::init()
{
    doAllAdOff();
    const engine::Director& director = engine::director();
    m_VisibleSize = director.visible_size();
    m_VisibleOrigin = director.visible_origin();
    // The last game may have left other colours and another play type behind. start_two_players
    // sets only the play type, so its game gets the white and black set here.
    ex_cPlayer2 = COLOR_BLACK;
    ex_cPlayType = PLAY_TYPE_MENU;
    ex_cPlayer1 = COLOR_WHITE;

    // The order matters: show_first_popups draws on the class panel from build_layout, and
    // popup_owner hands a popup the button group and touch listener made by the next two calls.
    build_layout();
    build_buttons();
    register_listeners();
    m_MenuTimer = schedule_repeat([this](float dt) { cb_menuTimer(dt); }, MENU_TIMER_SECONDS);
    show_first_popups();
    playBackgroundMusic(MENU_MUSIC);
}

void MenuScene::build_layout()
{
    const VisibleArea visible = area();
    addImage(*this, BACKGROUND_IMAGE, visible.centre(), BACKGROUND_Z_ORDER);
    addImage(*this, BOTTOM_BAR_IMAGE, visible.at(BOTTOM_BAR_POINT), DECOR_Z_ORDER, ANCHOR_BOTTOM_CENTRE);
    // The layer owns the sprite; the pointer is kept because set_myclassinfo empties and refills
    // it.
    m_pMyClassBack = addImage(*this, CLASS_PANEL_IMAGE, visible.at(CLASS_PANEL_POINT), DECOR_Z_ORDER);

    auto title = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS);
    title->set_position(visible.at(TITLE_POINT));
    title->set_animation(0, forCurrentImageSet(TITLE_ANIMATION), true);
    add_child(std::move(title), DECOR_Z_ORDER);

    // Only a picture: onTouchBegan tests an area around CLASS_INFO_POINT, not this sprite.
    addImage(*this, CLASS_INFO_IMAGE, visible.at(CLASS_INFO_ICON_POINT), CLASS_INFO_Z_ORDER, ANCHOR_RIGHT_MIDDLE);
}

void MenuScene::build_buttons()
{
    const VisibleArea visible = area();
    auto menu = engine::ButtonGroup::create();
    for (int tag = 0; tag < BUTTON_COUNT; ++tag) {
        const ButtonSpec& spec = BUTTONS[tag];
        menu->add_child(makeButton(tag, spec.szImage, visible.at(spec.point), spec.anchor,
                                   [this](engine::Button& pressed) { cb_menubtn_touched(pressed); }));
    }
    m_pMenu = add_child(std::move(menu), MENU_Z_ORDER);
}

void MenuScene::register_listeners()
{
    m_pTouchListener = add_touch_listener();
    m_pTouchListener->set_swallow(true);
    m_pTouchListener->set_began_handler([this](engine::Vec2 location) { return onTouchBegan(location); });
    m_pKeyListener = add_back_key_listener([this] { onBackKey(); });
}

void MenuScene::show_first_popups()
{
    // A player without a class must pick one before anything else.
    if (savedClass() != 0)
        set_myclassinfo();
    else
        create_popup(POPUP_KIND_CLASS_SELECT);
    // Comes last, so when both are due the review question opens over the class choice.
    show_review_prompt();
}

void MenuScene::show_review_prompt()
{
    // Set by the game screen, which counts the first two games left.
    if (!GameScene::m_bReplaceGameScene)
        return;
    // Cleared at once, so building the menu again does not repeat the prompt for the same game.
    GameScene::m_bReplaceGameScene = false;
    // At 1 the counter is left alone, so the second game can still raise it to 2. At 2 it becomes
    // 10, and is saved before the popup opens, so the mark holds even if the player quits without
    // answering.
    if (ex_cInfo[INFO_REVIEW_BYTE] != REVIEW_AFTER_FIRST_GAME) {
        ex_cInfo[INFO_REVIEW_BYTE] = REVIEW_DONE;
        infoWrite();
    }
    create_popup(POPUP_KIND_REVIEW);
}

// Collects what opening and closing a popup needs from this screen. It is built anew for each call
// and so carries the current pointers, including a null touch listener after pre_replaceScene.
PopupOwner MenuScene::popup_owner()
{
    return {this, m_pMenu, m_pTouchListener, [] { doAllAdOff(); }};
}

// Popups

void MenuScene::create_popup(std::int8_t kind)
{
    if (kind == POPUP_KIND_EXIT)
        doMiddleAdOn();
    std::unique_ptr<BasePopup> popup = makeMenuPopup(kind);
    if (!popup)
        return;
    openPopup(popup_owner(), std::move(popup), [this](engine::Button& button) { cb_popupbtn_touched(button); });
}

void MenuScene::close_popup()
{
    closeTopPopup(popup_owner());
}

void MenuScene::cb_popupbtn_touched(engine::Button& button)
{
    // The click sounds for list entries too, although their tags are not routed here.
    playEffect(CLICK_SOUND);
    const int tag = button.tag();
    if (tag > LAST_MENU_POPUP_TAG)
        return;
    // The top kind is read before the action runs, since the action may itself open or close a
    // popup.
    routePopupButton(*this, POPUP_ROUTES, tag, BasePopup::getTopPopupType());
}

// Buttons and timers

void MenuScene::cb_menubtn_touched(engine::Button& button)
{
    // With a popup open the screen's own buttons do nothing, not even click.
    if (BasePopup::getPopupCount() > 0)
        return;
    playEffect(CLICK_SOUND);
    const int tag = button.tag();
    // The tag indexes BUTTONS directly, so it must lie between 0 and 10.
    if (tag < 0 || tag >= BUTTON_COUNT)
        return;
    (this->*BUTTONS[tag].action)();
}

void MenuScene::cb_menuTimer(float)
{
    if (getCommonMsgCnt() < 1)
        return;
    // Fills ex_cMsg: byte 0 tells the kind of message and byte 1 carries its value. Further
    // messages wait for later ticks, so a burst of five takes about half a second.
    getCommonMsg();
    const std::int8_t value = ex_cMsg[1];
    switch (ex_cMsg[0]) {
    case MSG_COLOR:
        // If the match is accepted, this cancels the very timer that is running; messages still
        // queued are left for the next screen.
        on_match_ready(value);
        return;
    case MSG_ERROR:
    case MSG_OPPONENT_LEFT:
        on_connection_failed();
        return;
    case MSG_SIGN_IN:
        on_sign_in_state(value);
        return;
    case MSG_MATCHED:
        on_searching();
        return;
    default:
        // Moves, promotions and rematches belong to a game; none is running.
        return;
    }
}

void MenuScene::cb_exitTimer(float)
{
    engine::director().end();
}

void MenuScene::cb_replaceGiboTimer(float)
{
    replaceScreen(ScreenId::Game);
}

// Leaving

void MenuScene::pre_replaceScene()
{
    stopBackgroundMusic();
    // The list is reached through static calls and outlives this screen; entries left in it would
    // still count in getPopupCount.
    BasePopup::clearPopupList();
    m_pMenu->set_enabled(false);
    // Both listener pointers are null after a first call, so a second one passes over them.
    if (m_pTouchListener)
        m_pTouchListener->set_enabled(false);
    if (m_pKeyListener)
        m_pKeyListener->set_enabled(false);
    // Only the message timer is cancelled. The one-shot timers for leaving and for replays are
    // started after this method and still run.
    cancel_timer(m_MenuTimer);
    remove_all_listeners_in_tree();
    // The listeners have just been removed, so the old pointers must not be used again; disabling
    // through them had to come earlier.
    m_pTouchListener = nullptr;
    m_pKeyListener = nullptr;
}

void MenuScene::exception_proc()
{
    close_popup();
    doMultiPlayEnd();
    // Undoes the online play type that start_online set when the waiting began.
    ex_cPlayType = PLAY_TYPE_MENU;
}

// Input

bool MenuScene::onTouchBegan(engine::Vec2 location)
{
    // pre_replaceScene disables the group, so the help cannot open during the short wait before a
    // replay or the end.
    if (m_pMenu->is_enabled() && is_in_class_info_area(convert_to_node_space(location)))
        create_popup(POPUP_KIND_CLASS_INFO);
    return true;
}

bool MenuScene::is_in_class_info_area(engine::Vec2 location) const
{
    const engine::Vec2 centre = area().at(CLASS_INFO_POINT);
    // Both edges count. In a visible area of 720 by 1280 at origin 0 the centre is (663, 1030), so
    // x from 618 to 708 and y from 985 to 1075 open the help.
    return std::fabs(location.x - centre.x) <= CLASS_INFO_REACH && std::fabs(location.y - centre.y) <= CLASS_INFO_REACH;
}

void MenuScene::onBackKey()
{
    switch (BasePopup::getTopPopupType()) {
    case POPUP_KIND_NONE:
        create_popup(POPUP_KIND_EXIT);
        return;
    case POPUP_KIND_CLASS_SELECT:
        // The class must be chosen.
        return;
    case POPUP_KIND_MULTI_WAITING: {
        const auto* pWaiting = dynamic_cast<const MultiWaitingPopup*>(BasePopup::getTopPopup());
        // The back key cancels the waiting only while the popup's buttons are visible;
        // on_searching turns them on.
        if (pWaiting && pWaiting->isPopupBtnVisibled())
            exception_proc();
        return;
    }
    default:
        close_popup();
        return;
    }
}

// Messages of the queue

void MenuScene::on_match_ready(std::int8_t colour)
{
    // A match found after the player stopped waiting is dropped.
    if (BasePopup::getTopPopupType() != POPUP_KIND_MULTI_WAITING)
        return;
    // Any byte but white means black, so a damaged message still gives two
    // real colours.
    ex_cPlayer1 = colour == COLOR_WHITE ? COLOR_WHITE : COLOR_BLACK;
    // Taken from the corrected value, not the raw byte, so the two sides always differ.
    ex_cPlayer2 = otherColour(ex_cPlayer1);
    ex_cPlayType = PLAY_TYPE_ONLINE;
    // Empties the popup list, so the test for the waiting popup has to come before it.
    pre_replaceScene();
    replaceScreen(ScreenId::Game);
}

void MenuScene::on_connection_failed()
{
    doToastMessage(langDesc(NO_NETWORK_MESSAGE));
    exception_proc();
}

void MenuScene::on_sign_in_state(std::int8_t state)
{
    // Stored whatever is on top; only the redraw depends on the game-services popup being there.
    ex_cLogin = state;
    BasePopup* pTop = BasePopup::getTopPopup();
    if (pTop && pTop->getPopupType() == POPUP_KIND_AOS_GAME_CENTER)
        refreshSignInButtons(*pTop);
}

void MenuScene::on_searching()
{
    // A null pointer stays null through dynamic_cast, so no popup at all and a popup of another
    // type are handled alike.
    auto* pWaiting = dynamic_cast<MultiWaitingPopup*>(BasePopup::getTopPopup());
    if (!pWaiting) {
        // Nobody is waiting for this connection any more.
        exception_proc();
        return;
    }
    pWaiting->setPopupBtnVisible(true);
}

// What the buttons do

void MenuScene::open_game_services()
{
    create_popup(POPUP_KIND_AOS_GAME_CENTER);
}

void MenuScene::open_achievements()
{
    doAchievement();
}

void MenuScene::open_leaderboards()
{
    doLeaderboards();
}

void MenuScene::open_share()
{
    doEtcLink();
}

void MenuScene::open_more_or_homepage()
{
    // Asked before anything is torn down: when the answer is no, the homepage call leaves the menu
    // working as it was.
    if (!isMoreViewOk()) {
        doHomepageCall();
        return;
    }
    pre_replaceScene();
    replaceScreen(ScreenId::More);
}

void MenuScene::open_options()
{
    create_popup(POPUP_KIND_OPTION);
}

void MenuScene::open_exit()
{
    create_popup(POPUP_KIND_EXIT);
}

void MenuScene::open_record_init()
{
    create_popup(POPUP_KIND_RECORD_INIT);
}

void MenuScene::open_gdpr_agree()
{
    create_popup(POPUP_KIND_GDPR_AGREE);
}

void MenuScene::open_gdpr_notice()
{
    create_popup(POPUP_KIND_GDPR_NOTICE);
}

void MenuScene::show_gdpr_detail()
{
    gdprGoDetailView();
}

void MenuScene::open_records()
{
    create_popup(POPUP_KIND_GIBO);
}

void MenuScene::start_online()
{
    ex_cPlayType = PLAY_TYPE_ONLINE;
    // The last opponent's class and flag are cleared before the search begins, so they cannot pass
    // for the new opponent's.
    ex_cPlayer2Class = CLASS_BOTTOM;
    std::fill(std::begin(ex_szPlayer2Flag), std::end(ex_szPlayer2Flag), '\0');
    doMultiQuickStart();
    // Messages are read on a later timer tick, so on_searching and on_match_ready find this popup
    // already on top.
    create_popup(POPUP_KIND_MULTI_WAITING);
}

void MenuScene::start_one_player()
{
    ex_cPlayType = PLAY_TYPE_AI;
    pre_replaceScene();
    replaceScreen(ScreenId::Select);
}

void MenuScene::start_two_players()
{
    // Unlike the one-player game, this skips the Select screen.
    ex_cPlayType = PLAY_TYPE_TWO_PLAYERS;
    pre_replaceScene();
    replaceScreen(ScreenId::Game);
}

void MenuScene::sign_in()
{
    // Nothing is returned here; a changed state reaches the menu as MSG_SIGN_IN and goes to
    // on_sign_in_state.
    doMultiLogin();
}

void MenuScene::sign_out()
{
    doMultiLogout();
}

void MenuScene::choose_class_18()
{
    choose_starting_class(ClassSelectPopup::startingClassForTag(POPUP_TAG_START_CLASS_18));
}

void MenuScene::choose_class_10()
{
    choose_starting_class(ClassSelectPopup::startingClassForTag(POPUP_TAG_START_CLASS_10));
}

void MenuScene::choose_starting_class(int playerClass)
{
    // Stored and saved before the panel is drawn, because set_myclassinfo is given no class and
    // asks classProgress for it.
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = static_cast<std::int8_t>(playerClass);
    infoGameWrite();
    set_myclassinfo();
    close_popup();
}

void MenuScene::accept_review()
{
    close_popup();
    // Accepting after the first game takes the counter from 1 straight to 10. After the second it
    // is already 10, and the write is skipped.
    if (ex_cInfo[INFO_REVIEW_BYTE] < REVIEW_DONE) {
        ex_cInfo[INFO_REVIEW_BYTE] = REVIEW_DONE;
        infoWrite();
    }
    doGameCall(OWN_STORE_PACKAGE);
}

void MenuScene::reset_online_record()
{
    close_popup();
    doReset();
    // The options popup the question came from goes too: the class choice
    // follows on its own.
    close_popup();
    // The back key does not close this popup, so the player has to pick a class again.
    create_popup(POPUP_KIND_CLASS_SELECT);
}

void MenuScene::withdraw_consent_and_leave()
{
    close_popup();
    // Done before leaving, since the application ends only EXIT_SECONDS after leave_application
    // runs.
    gdprSetDisAgree();
    leave_application();
}

void MenuScene::leave_application()
{
    close_popup();
    doExit();
    releaseAllEffect();
    // Silences input and messages for the 0.3 s until cb_exitTimer ends the director.
    pre_replaceScene();
    schedule_once([this](float dt) { cb_exitTimer(dt); }, EXIT_SECONDS);
}

void MenuScene::replay_selected_record()
{
    const int slot = selected_record_slot();
    // Nothing is changed until the read succeeds; on failure the list stays open.
    // giboRecordedColor below takes no slot, so it relies on this read.
    if (!isGiboSlot(slot) || !giboRead(slot))
        return;
    if (slot == newestGiboSlot())
        giboNewDelete();
    ex_cSelectIdx = static_cast<std::int8_t>(slot);
    ex_cPlayType = PLAY_TYPE_REPLAY;
    // A damaged colour byte replays as white, so the two sides differ.
    ex_cPlayer1 = static_cast<std::int8_t>(giboRecordedColor());
    ex_cPlayer2 = otherColour(ex_cPlayer1);
    pre_replaceScene();
    // A counter of 0, 1 or 2 starts the replay at once; 10 takes the path with the advert.
    if (ex_cInfo[INFO_REVIEW_BYTE] < REVIEW_DONE) {
        replaceScreen(ScreenId::Game);
        return;
    }
    // Players past the review prompts see a full-screen advert first.
    doFullAdOn();
    // The game screen follows 0.3 s after the advert is requested; nothing here waits for the
    // advert to end.
    schedule_once([this](float dt) { cb_replaceGiboTimer(dt); }, REPLAY_AD_SECONDS);
}

void MenuScene::delete_selected_record()
{
    // The name goes first: cut off between the two, a record file nobody
    // lists is left for the next save of that slot, never a listed record
    // without its file.
    const int slot = selected_record_slot();
    // If the name cannot be deleted the file is kept, so the listed record can still be opened.
    if (!isGiboSlot(slot) || !giboNameDelete(slot))
        return;
    giboDelete(slot);
    // The popup is told last, when the name is gone and the file's deletion has been requested.
    if (BasePopup* pTop = BasePopup::getTopPopup())
        giboSlotDeleted(*pTop, slot);
}

int MenuScene::selected_record_slot()
{
    // The selection is read from the popup each time and not stored here, so it cannot outlast the
    // list.
    const BasePopup* pTop = BasePopup::getTopPopup();
    return pTop ? selectedGiboSlot(*pTop) : NO_SLOT;
}
