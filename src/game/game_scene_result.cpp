// GameScene: booking results, the in-game popups and their buttons, the back
// key and leaving the screen.
#include "game/game_scene.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bridge/host_calls.h"
#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "engine/services/event_log.h"
#include "game/popups/confirm_popups.h"
#include "game/popups/game_popup_tags.h"
#include "game/popups/pause_popup.h"
#include "game/popups/promotion_popup.h"
#include "game/popups/result_popups.h"
#include "ladder/class_ladder.h"
#include "ladder/multi_result_popup.h"
#include "online/popups/notice_popups.h"
#include "state/pending_loss.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"
#include "ui/popup_routes.h"
#include "ui/screen_flow.h"

namespace {

// Carries a game from its decided result through the popups and back to the menu. result_proc
// books the result according to the play type and opens the matching popup; button presses return
// through cb_popupbtn_touched and are routed by tag and topmost popup to a method that closes,
// restarts, asks for a rematch or leaves. m_bBusy is raised when a popup opens and drops when the
// last one closes, except during a promotion choice, when the clock runs. Leaving goes through
// pre_replaceScene, which shuts the scene down and changes the screen after a short delay. The
// asserted tags must agree because both sets of names serve the same routes.
static_assert(MultiResultPopup::REMATCH_TAG == POPUP_TAG_REMATCH && MultiResultPopup::SAVE_TAG == POPUP_TAG_SAVE_RECORD);

// Points won against the computer, by level; higher levels count as the last.
constexpr int AI_SCORE_BY_LEVEL[] = {1, 3, 6, 10, 15};
constexpr std::int8_t LOCAL_GAME_LIMIT = 100;
// Play counts at which the analytics event is sent.
constexpr int ANALYTICS_PLAY_COUNTS[] = {1, 3, 5, 10, 20};

// The review counter (ex_cInfo byte 3): the first two leaves prompt for a
// review on the menu; from 3 on every leave shows a full-screen advert.
constexpr std::int8_t REVIEW_PROMPT_LEAVES = 1;
constexpr std::int8_t FULL_ADVERT_FROM = 3;
constexpr float LEAVE_DELAY_SECONDS = 0.1f;
constexpr float LEAVE_DELAY_WITH_ADVERT_SECONDS = 0.3f;

}  // namespace

// Results

void GameScene::result_proc()
{
    // An online result is booked once: by the first of this, the opponent
    // leaving, an error and the return from the background. A notice may
    // be showing then and must stay.
    if (ex_cPlayType == PLAY_TYPE_ONLINE && !m_bOnlinePlaying)
        return;
    // Whatever is open, such as the pause popup, makes way for the result popup.
    if (BasePopup::getPopupCount() > 0)
        close_popup();
    set_menu_enabled(false);
    set_touch_enabled(false);
    switch (ex_cPlayType) {
    case PLAY_TYPE_AI:
        // Only a win earns points, but a lost or drawn game still counts as played.
        if (isWinResult(m_cResult))
            add_ai_score();
        count_local_game();
        create_popup(POPUP_KIND_AI_RESULT);
        playEffect(RESULT_SOUND);
        break;
    case PLAY_TYPE_TWO_PLAYERS:
        create_popup(POPUP_KIND_TWO_RESULT);
        playEffect(RESULT_SOUND);
        break;
    case PLAY_TYPE_ONLINE:
        book_online_result();
        break;
    case PLAY_TYPE_REPLAY:
        // The replayed move took the back key away; it still leaves a
        // finished replay as it leaves one under way.
        set_menu_enabled(true);
        set_key_enabled(true);
        break;
    default:
        break;
    }
}

void GameScene::add_ai_score()
{
    const int last = static_cast<int>(std::size(AI_SCORE_BY_LEVEL)) - 1;
    // Levels outside the table use the last entry, negative ones included: level 1 earns 3 points,
    // levels 7 and -1 both earn 15.
    const int level = ex_cAiLevel < 0 ? last : std::min<int>(ex_cAiLevel, last);
    ex_nAIScore = saturatingAdd(ex_nAIScore, AI_SCORE_BY_LEVEL[level]);
    infoGameWrite();
    doAiSavedData();
}

void GameScene::count_local_game()
{
    // At the limit the game is neither counted nor reported. Below it the count rises first,
    // because make_firebase_analytics adds it to its total.
    if (ex_cLocalGame >= LOCAL_GAME_LIMIT)
        return;
    ++ex_cLocalGame;
    infoLocalGameWrite();
    make_firebase_analytics();
}

// Booking comes first: it tells whether the class changed, and the badge is redrawn from the class
// byte afterwards. m_bClassUp must be set before create_popup, since make_popup passes it to the
// result popup.
void GameScene::book_online_result()
{
    const ClassChange change = bookClassResult(m_cResult);
    uploadClassResult(m_cResult);
    const char* sound = RESULT_SOUND;
    if (change == ClassChange::Up) {
        m_bClassUp = true;
        sound = UP_GRADE_SOUND;
    } else if (change == ClassChange::Down) {
        sound = DOWN_GRADE_SOUND;
    }
    if (change != ClassChange::None)
        init_my_class(ex_cGameInfo[GAME_INFO_CLASS_BYTE], GAME_MY_BADGE_Y);
    make_firebase_analytics();
    infoGameWrite();
    end_online_game();
    create_popup(POPUP_KIND_MULTI_RESULT);
    playEffect(sound);
}

// For a notice that arrives after the game is decided but before its result is booked. The normal
// booking runs, so the result popup is already there when the notice goes on top.
void GameScene::book_decided_result()
{
    if (ex_cPlayType == PLAY_TYPE_ONLINE && m_bOnlinePlaying && m_cResult != RESULT_NONE)
        result_proc();
}

// Books without a result popup or sound, for when a notice tells the player instead.
void GameScene::book_online_result_silently(std::uint8_t result)
{
    bookAndSaveClassResult(result);
    end_online_game();
    make_firebase_analytics();
}

void GameScene::book_unfinished_online_game()
{
    if (isOnlineGameLeftUnbooked())
        bookAndSaveClassResult(RESULT_LOSE);
    // Cleared whether or not a loss was booked, so that the same game is not booked again at the
    // next call.
    clearOnlineGamePending();
}

void GameScene::make_firebase_analytics()
{
    // The first term is widened so that the whole sum is done in long long. The total must match a
    // listed count exactly: 2 wins, 1 loss and 2 local games make 5 and are sent, a sixth game is
    // not.
    const long long plays = static_cast<long long>(ex_nPlayer1Win) + ex_nPlayer1Lose + ex_nPlayer1Draw + ex_cLocalGame;
    if (std::find(std::begin(ANALYTICS_PLAY_COUNTS), std::end(ANALYTICS_PLAY_COUNTS), plays) ==
        std::end(ANALYTICS_PLAY_COUNTS))
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    std::snprintf(text, sizeof text, "Play%lld,Timestamp,%.4d-%.2d-%.2d %.2d:%.2d:%.2d", plays, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    doFirebaseAnalytics(text);
}

// Popups

std::unique_ptr<BasePopup> GameScene::make_popup(int kind)
{
    switch (kind) {
    case POPUP_KIND_PAUSE:
        // Only offline play asks for the advert here; on_all_popups_closed asks for the banner
        // again.
        if (isOfflinePlay())
            doMiddleAdOn();
        return PausePopup::createPopup();
    case POPUP_KIND_GAME_EXIT:
        return GameExitPopup::createPopup();
    case POPUP_KIND_GAME_RETRY:
        return GameRetryPopup::createPopup();
    case POPUP_KIND_PROMOTION: {
        auto popup = PromotionPopup::createPopup();
        if (popup)
            popup->set_currentPlayer(m_cTurn);
        return popup;
    }
    case POPUP_KIND_AI_RESULT: {
        auto popup = AiResultPopup::createPopup();
        if (popup)
            popup->setResult(static_cast<std::int8_t>(m_cResult));
        return popup;
    }
    case POPUP_KIND_TWO_RESULT: {
        auto popup = TwoResultPopup::createPopup();
        if (popup)
            popup->setResult(static_cast<std::int8_t>(m_cResult));
        return popup;
    }
    case POPUP_KIND_MULTI_OPP_LEAVE:
    case POPUP_KIND_MULTI_ERROR:
        // Hiding the waiting sign also ends the wait itself: is_waiting_for_rematch looks at
        // nothing but its visibility.
        if (m_pWaitBack)
            m_pWaitBack->set_visible(false);
        if (m_pWaitLabel)
            m_pWaitLabel->set_visible(false);
        if (kind == POPUP_KIND_MULTI_OPP_LEAVE)
            return MultiOppLeavePopup::createPopup();
        return MultiErrorPopup::createPopup();
    case POPUP_KIND_MULTI_RESULT: {
        auto popup = MultiResultPopup::createPopup();
        // The callback leaves the game through pre_replaceScene.
        if (popup)
            popup->setResult([this] { cb_multi_time_out(); }, m_cResult, m_bClassUp);
        return popup;
    }
    default:
        return nullptr;
    }
}

void GameScene::create_popup(int kind)
{
    m_bBusy = true;
    std::unique_ptr<BasePopup> popup = make_popup(kind);
    if (!popup)
        return;
    // Result popups open without a sound because their callers play one that fits the result.
    const bool bResult = kind == POPUP_KIND_AI_RESULT || kind == POPUP_KIND_TWO_RESULT || kind == POPUP_KIND_MULTI_RESULT;
    const PopupOwner owner{this, m_pMenu, m_pTouchListener, {}};
    BasePopup* pPopup = openPopup(owner, std::move(popup),
                                  [this](engine::Button& button) { cb_popupbtn_touched(button); },
                                  bResult ? nullptr : POPUP_OPEN_SOUND);
    // A move switches all input off, the back key included; it has to work again to close the
    // popup or leave.
    set_key_enabled(true);
    // Comes last because give_promotion_time clears the m_bBusy set at the top, which lets the
    // clock run.
    if (kind == POPUP_KIND_PROMOTION && pPopup)
        give_promotion_time(*pPopup);
}

void GameScene::give_promotion_time(BasePopup& popup)
{
    // The opponent's choice arrives as a message, so this side sees the popup but cannot press its
    // buttons.
    if (ex_cPlayType == PLAY_TYPE_ONLINE && m_cTurn == ex_cPlayer2)
        popup.setPopupEnabled(false);
    // Worked out before init_time_gauge and stored after it, so that the restart of the gauge does
    // not lose the time already used. A move shorter than the bonus goes back to 0, not below.
    const float moveTime = std::max(m_fMoveTime - PROMOTION_BONUS_SECONDS, 0.0f);
    // The clock keeps running while the piece is chosen, from the time given back.
    m_bBusy = false;
    init_time_gauge(m_cTurn);
    m_fMoveTime = moveTime;
    cut_gauge(running_gauge(), moveTime);
}

// Closes the topmost popup only. The callback that frees the board is meant for the moment none is
// left.
void GameScene::close_popup()
{
    const PopupOwner owner{this, m_pMenu, m_pTouchListener, [this] { on_all_popups_closed(); }};
    closeTopPopup(owner);
}

void GameScene::on_all_popups_closed()
{
    m_bBusy = false;
    if (isOfflinePlay())
        doBannerAdOn();
}

void GameScene::cb_popupbtn_touched(engine::Button& button)
{
    playEffect(CLICK_SOUND);
    popup_button_by_kind(button.tag(), BasePopup::getTopPopupType());
}

// For the close tag, the rows naming a popup kind stand above the ANY_POPUP_KIND row, so a search
// from the top meets the narrower rule first. Keep that order when adding rows.
const PopupRoute<GameScene> GameScene::POPUP_ROUTES[] = {
    {POPUP_TAG_YES, POPUP_KIND_GAME_RETRY, &GameScene::retry_confirmed},
    {POPUP_TAG_YES, POPUP_KIND_GAME_EXIT, &GameScene::pre_replaceScene},
    {POPUP_TAG_CLOSE, POPUP_KIND_AI_RESULT, &GameScene::pre_replaceScene},
    {POPUP_TAG_CLOSE, POPUP_KIND_TWO_RESULT, &GameScene::pre_replaceScene},
    {POPUP_TAG_CLOSE, POPUP_KIND_MULTI_RESULT, &GameScene::pre_replaceScene},
    {POPUP_TAG_CLOSE, POPUP_KIND_MULTI_OPP_LEAVE, &GameScene::close_notice},
    {POPUP_TAG_CLOSE, POPUP_KIND_MULTI_ERROR, &GameScene::close_notice},
    {POPUP_TAG_CLOSE, ANY_POPUP_KIND, &GameScene::close_popup},
    {POPUP_TAG_MAIN, ANY_POPUP_KIND, &GameScene::ask_exit},
    {POPUP_TAG_RETRY, ANY_POPUP_KIND, &GameScene::ask_retry},
    {POPUP_TAG_REMATCH, ANY_POPUP_KIND, &GameScene::rematch},
    {POPUP_TAG_SAVE_RECORD, POPUP_KIND_MULTI_RESULT, &GameScene::save_record},
};

void GameScene::popup_button_by_kind(int tag, std::int8_t topKind)
{
    // Promotion buttons carry a value, so they bypass the table: the first tag gives kQueen, the
    // next kQueen + 1. The tags must follow the order of the piece codes.
    if (tag >= POPUP_TAG_PROMOTION_FIRST && tag <= POPUP_TAG_PROMOTION_LAST) {
        choose_promotion(tag - POPUP_TAG_PROMOTION_FIRST + chess::kQueen);
        return;
    }
    routePopupButton(*this, POPUP_ROUTES, tag, topKind);
}

void GameScene::save_record()
{
    const auto* pResult = dynamic_cast<const MultiResultPopup*>(BasePopup::getTopPopup());
    if (pResult)
        gibo_save_proc(pResult->giboSlot());
}

void GameScene::retry_confirmed()
{
    // The question lies over the popup it was asked from, so up to two are closed before the new
    // game starts.
    close_popup();
    if (BasePopup::getPopupCount() > 0)
        close_popup();
    restart_game();
}

void GameScene::close_notice()
{
    // A notice over the bare board ends the game; over a result popup it
    // gives that popup back.
    if (BasePopup::getPopupCount() == 1)
        pre_replaceScene();
    else
        close_popup();
}

// Opens over the current popup, so closing the question returns to it.
void GameScene::ask_exit()
{
    create_popup(POPUP_KIND_GAME_EXIT);
}

void GameScene::ask_retry()
{
    create_popup(POPUP_KIND_GAME_RETRY);
}

void GameScene::rematch()
{
    // Offline the new game starts at once. Online this only sends a request, and
    // handle_rematch_message starts the game when the opponent answers.
    if (isOfflinePlay()) {
        close_popup();
        restart_game();
    } else if (ex_cPlayType == PLAY_TYPE_ONLINE) {
        request_rematch();
    }
}

void GameScene::choose_promotion(int kind)
{
    // A press counts only while the choice is on top and the engine still has a promotion open.
    if (BasePopup::getTopPopupType() != POPUP_KIND_PROMOTION || !m_pChess->m_bPromote)
        return;
    // Black codes are the piece kind plus kBlack. The receiving side subtracts its opponent's
    // colour to get the kind back.
    const int type = m_cTurn == chess::kBlack ? kind + chess::kBlack : kind;
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        doPromotion(static_cast<std::int8_t>(type));
    promotion_proc(type);
    close_promotion_choice();
}

void GameScene::close_promotion_choice()
{
    close_popup();
    // The clock ran only while the piece was chosen: an announcement of the
    // new piece's check or of the end is the move's own, with the screen shut
    // until the turn changes, as after any move.
    if (m_cSpineStatus == SPINE_IDLE)
        return;
    // Must follow close_popup, whose callback clears m_bBusy when no popup is left.
    m_bBusy = true;
    set_input_enabled(false, false, false);
}

void GameScene::restart_game()
{
    // Comes first, so that a computer move meant for the old position is not played on the new
    // board.
    cancel_ai_move();
    chess_init();
    draw_gimul();
    // When the computer has the first move, no touch will start it, so it is started here.
    if (ex_cPlayType == PLAY_TYPE_AI && m_cTurn == ex_cPlayer2)
        ai_proc();
}

void GameScene::request_rematch()
{
    close_popup();
    m_fMoveTime = 0;
    // Shown before the request goes out: handle_rematch_message ignores an answer unless this sign
    // is visible.
    if (m_pWaitBack)
        m_pWaitBack->set_visible(true);
    if (m_pWaitLabel)
        m_pWaitLabel->set_visible(true);
    // The back key stays: an opponent who never answers must not keep the
    // player on the board.
    set_input_enabled(false, false, true);
    doRematchRequest();
}

// The back key and leaving

void GameScene::onBackKey()
{
    // The key does nothing while an announcement is playing.
    if (m_cSpineStatus != SPINE_IDLE)
        return;
    const std::int8_t topKind = BasePopup::getTopPopupType();
    switch (topKind) {
    case POPUP_KIND_NONE:
        // In an online game with no popup open the key does nothing, unless the player is waiting
        // for a rematch.
        if (isOfflinePlay())
            create_popup(POPUP_KIND_PAUSE);
        else if (ex_cPlayType == PLAY_TYPE_REPLAY || is_waiting_for_rematch())
            pre_replaceScene();
        break;
    case POPUP_KIND_PAUSE:
    case POPUP_KIND_GAME_EXIT:
    case POPUP_KIND_GAME_RETRY:
        close_popup();
        break;
    case POPUP_KIND_AI_RESULT:
    case POPUP_KIND_TWO_RESULT:
    case POPUP_KIND_MULTI_RESULT:
        pre_replaceScene();
        break;
    case POPUP_KIND_MULTI_OPP_LEAVE:
    case POPUP_KIND_MULTI_ERROR:
        if (BasePopup::getPopupCount() == 1)
            pre_replaceScene();
        else
            close_popup();
        break;
    // The promotion choice ends up here: the back key cannot dismiss it, as the move needs a
    // piece.
    default:
        break;
    }
}

void GameScene::pre_replaceScene()
{
    // Buttons, the back key and timeouts can all lead here. A second pass would count another
    // leave and schedule a second change of screen.
    if (m_bLeaving)
        return;
    m_bLeaving = true;
    doAllAdOff();
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        doMultiPlayEnd();
    stopBackgroundMusic();

    BasePopup::clearPopupList();
    set_menu_enabled(false);
    // Has to run before schedule_once below, or it would cancel the timer that changes the screen.
    cancel_all_timers();
    remove_all_listeners_in_tree();
    m_pTouchListener = nullptr;
    m_pKeyListener = nullptr;

    std::int8_t& reviewCounter = ex_cInfo[INFO_REVIEW_BYTE];
    if (ex_cPlayType != PLAY_TYPE_REPLAY) {
        // A counter of 0 becomes 1 and 1 becomes 2; from 2 on it is left alone here. Replays are
        // not counted, though the advert test below applies to them as well.
        if (reviewCounter <= REVIEW_PROMPT_LEAVES) {
            ++reviewCounter;
            infoWrite();
            m_bReplaceGameScene = true;
        }
        end_ai_worker();
    }
    float delay = LEAVE_DELAY_SECONDS;
    if (reviewCounter >= FULL_ADVERT_FROM) {
        doFullAdOn();
        delay = LEAVE_DELAY_WITH_ADVERT_SECONDS;
    }
    schedule_once([this](float dt) { cb_replaceTimer(dt); }, delay);
}

void GameScene::cb_replaceTimer(float)
{
    // Cleared a second time for popups that opened during the delay.
    BasePopup::clearPopupList();
    replaceScreen(ScreenId::Menu);
}
