// GameScene: the per-frame step, the clocks and time bars, the computer's
// worker thread and the online messages.
#include "game/game_scene.h"

#include <algorithm>
#include <chrono>

#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "engine/services/background_work.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace {

constexpr const char* GAUGE_GREEN_IMAGE = "game/ingame_timegage_green.webp";
constexpr const char* GAUGE_RED_IMAGE = "game/ingame_timegage_red.webp";
constexpr float GAUGE_WIDTH = 720.0f;
constexpr float GAUGE_HEIGHT = 13.0f;
constexpr float BOARD_CENTRE_Y = 685.0f;
constexpr float GAUGE_FROM_CENTRE = 371.0f;
constexpr int Z_GAUGE = 2;

// The red bar is hidden for frames 21-39 of each 40-frame period.
constexpr std::int8_t BLINK_HIDE_FRAME = 21;
constexpr std::int8_t BLINK_PERIOD = 40;
constexpr std::int8_t BLINK_SOUND_FRAME = 1;
constexpr float EFFECT_STOP_SECONDS = 1.0f;

constexpr const char* TIMER_SOUND = "snd/17_timer.ogg";
constexpr const char* OVER_TIME_SOUND = "snd/09_overTime.ogg";
constexpr const char* TEXT_OVER_TIME = "text_overtime";

constexpr auto WORKER_POLL = std::chrono::milliseconds(50);

// Online message codes and their data
constexpr std::int8_t MSG_TIME_OUT = static_cast<std::int8_t>(GIBO_TIME_OUT_LOSE);

bool is_square(int row, int col)
{
    return row >= 0 && row < chess::kBoardSize && col >= 0 && col < chess::kBoardSize;
}

}  // namespace

void GameScene::update(float dt)
{
    if (ex_bCall) {
        ex_bCall = false;
        if (!ex_bRewardAdUndo)
            update_excall_proc();
    }
    if (m_cSpineStatus == SPINE_FINISHED) {
        m_cSpineStatus = SPINE_IDLE;
        update_spine_proc();
    }
    if (m_cSpineStatus == SPINE_PLAYING) {
        m_fSpineTime += dt;
        if (m_fSpineTime > SPINE_WATCHDOG_SECONDS) {
            m_fSpineTime = 0;
            m_cSpineStatus = SPINE_FINISHED;
            m_pSpineText = nullptr;
        }
    }
    if (ex_bRewardAdUndo) {
        ex_bRewardAdUndo = false;
        if (m_pUndoBtn)
            view_undo_btn();
    }
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        update_msg_proc();
    if (m_bBusy)
        return;

    // The computer's clock runs on while it searches; it is held short of the end.
    const bool bTimed = ex_cPlayType >= PLAY_TYPE_AI && ex_cPlayType <= PLAY_TYPE_ONLINE;
    if (bTimed && m_cResult == RESULT_NONE)
        update_time_gauge(dt);
    if (ex_cPlayType == PLAY_TYPE_AI)
        update_ai_proc(dt);
    if (ex_cPlayType == PLAY_TYPE_REPLAY)
        update_gibo_proc(dt);

    const bool bLate = m_fMoveTime > EFFECT_STOP_SECONDS || m_fGiboTime > EFFECT_STOP_SECONDS;
    if (m_cTurn == ex_cPlayer2 && !m_bEffectStopped && bLate) {
        m_bEffectStopped = true;
        stopEffect();
    }
}

void GameScene::update_excall_proc()
{
    if (ex_cPlayType == PLAY_TYPE_AI || ex_cPlayType == PLAY_TYPE_TWO_PLAYERS) {
        if (BasePopup::getPopupCount() == 0 && m_pMenu && m_pMenu->is_enabled())
            create_popup(POPUP_KIND_PAUSE);
        return;
    }
    if (ex_cPlayType == PLAY_TYPE_ONLINE && m_bOnlinePlaying)
        book_online_result_silently(RESULT_LOSE);
}

// Clock

engine::Sprite*& GameScene::gauge_of(int color)
{
    return color == ex_cPlayer1 ? m_pMyTimeGauge : m_pOppTimeGauge;
}

engine::Sprite*& GameScene::running_gauge()
{
    return gauge_of(m_cTurn);
}

void GameScene::rebuild_gauge(engine::Sprite*& pGauge, const char* imagePath, float y)
{
    if (pGauge)
        pGauge->remove_from_parent();
    auto gauge = engine::Sprite::create(imagePath);
    gauge->set_anchor_point(ANCHOR_LEFT_MIDDLE);
    gauge->set_position(m_fOriginX, y);
    pGauge = add_child(std::move(gauge), Z_GAUGE);
}

void GameScene::cut_gauge(engine::Sprite* pGauge, float moveTime)
{
    if (!pGauge)
        return;
    const float width = std::max(0.0f, (MOVE_SECONDS - moveTime) / MOVE_SECONDS * GAUGE_WIDTH);
    pGauge->set_texture_rect({{0, 0}, {width, GAUGE_HEIGHT}});
}

void GameScene::init_time_gauge(int color)
{
    m_fMoveTime = 0;
    m_bTimeWarn = false;
    m_cTimeBlink = 0;
    const bool bMine = color == ex_cPlayer1;
    const float centre = m_fOriginY + BOARD_CENTRE_Y - m_nBoardOffset;
    rebuild_gauge(gauge_of(color), GAUGE_GREEN_IMAGE, bMine ? centre - GAUGE_FROM_CENTRE : centre + GAUGE_FROM_CENTRE);
    cut_gauge(gauge_of(color), 0);
}

void GameScene::update_time_gauge(float dt)
{
    float moveTime = m_fMoveTime + dt;
    m_fMoveTime = moveTime;
    if (moveTime >= MOVE_SECONDS) {
        // The opponent's own device judges its clock, and the computer always
        // moves: neither side's turn can run out on this screen.
        const bool bHeld = (ex_cPlayType == PLAY_TYPE_ONLINE || ex_cPlayType == PLAY_TYPE_AI) && m_cTurn == ex_cPlayer2;
        if (!bHeld) {
            on_move_time_up();
            return;
        }
        moveTime = m_fMoveTime = HELD_OPPONENT_SECONDS;
    }
    engine::Sprite*& pGauge = running_gauge();
    if (moveTime >= WARN_SECONDS) {
        if (!m_bTimeWarn) {
            m_bTimeWarn = true;
            const float y = pGauge ? pGauge->position().y : m_fOriginY;
            rebuild_gauge(pGauge, GAUGE_RED_IMAGE, y);
        }
        ++m_cTimeBlink;
        if (m_cTimeBlink == BLINK_HIDE_FRAME)
            pGauge->set_visible(false);
        if (m_cTimeBlink == BLINK_PERIOD) {
            m_cTimeBlink = 0;
            pGauge->set_visible(true);
        }
        if (m_cTimeBlink == BLINK_SOUND_FRAME)
            playEffect(TIMER_SOUND);
    }
    cut_gauge(pGauge, moveTime);
}

void GameScene::on_move_time_up()
{
    m_bBusy = true;
    if (ex_cPlayType == PLAY_TYPE_ONLINE) {
        m_cResult = RESULT_TIME_LOSE;
        doPieceMove(MSG_TIME_OUT, MSG_TIME_OUT, MSG_TIME_OUT, MSG_TIME_OUT);
        if (m_cGiboCount < GAME_GIBO_SIZE) {
            m_cGiboCol[m_cGiboCount] = m_cGiboRow[m_cGiboCount] = static_cast<std::int8_t>(GIBO_TIME_OUT_LOSE);
            ++m_cGiboCount;
        }
    } else if (ex_cPlayType == PLAY_TYPE_TWO_PLAYERS) {
        m_cResult = m_cTurn == ex_cPlayer2 ? RESULT_TIME_WIN : RESULT_TIME_LOSE;
    } else {
        m_cResult = RESULT_TIME_LOSE;
    }
    announce_time_out();
}

void GameScene::announce_time_out()
{
    m_cMoveState = MOVE_STATE_IDLE;
    set_input_enabled(false, false, false);
    spine_animation(TEXT_OVER_TIME);
    playEffect(OVER_TIME_SOUND);
}

// The computer's worker

GameScene::~GameScene()
{
    if (m_AiWorker.joinable()) {
        m_cAiThread.store(AI_THREAD_STOP_REQUESTED, std::memory_order_release);
        wake_ai_worker();
        m_AiWorker.join();
    }
    if (m_bAiWorkCounted)
        engine::end_background_work();
}

void GameScene::start_ai_worker()
{
    m_AiWorker = std::thread(&GameScene::ai_worker_loop, this);
}

void GameScene::ai_worker_loop(GameScene* pScene)
{
    std::int8_t expected = AI_THREAD_STOPPED;
    // A screen that was left before the thread got going stops it at once.
    if (!pScene->m_cAiThread.compare_exchange_strong(expected, AI_THREAD_RUNNING, std::memory_order_acq_rel)) {
        pScene->m_cAiThread.store(AI_THREAD_STOPPED, std::memory_order_release);
        return;
    }
    while (pScene->m_cAiThread.load(std::memory_order_acquire) == AI_THREAD_RUNNING) {
        {
            // Polls every 50 ms, and wakes at once when asked to search or stop.
            std::unique_lock<std::mutex> lock(pScene->m_AiWakeLock);
            pScene->m_AiWake.wait_for(lock, WORKER_POLL, [pScene] {
                return pScene->m_cAiState.load(std::memory_order_acquire) == AI_STATE_SEARCH ||
                       pScene->m_cAiThread.load(std::memory_order_acquire) != AI_THREAD_RUNNING;
            });
            // Claimed under the lock, so a reset either sees the claim and
            // waits, or wins and the search never starts.
            if (pScene->m_cAiState.load(std::memory_order_acquire) != AI_STATE_SEARCH)
                continue;
            pScene->m_bAiSearching = true;
        }
        pScene->m_pChess->play_ai(ex_cAiLevel);
        {
            const std::lock_guard<std::mutex> lock(pScene->m_AiWakeLock);
            pScene->m_bAiSearching = false;
            pScene->m_cAiState.store(AI_STATE_MOVE_READY, std::memory_order_release);
        }
        pScene->m_AiWake.notify_all();
    }
    pScene->m_cAiThread.store(AI_THREAD_STOPPED, std::memory_order_release);
}

void GameScene::wake_ai_worker()
{
    const std::lock_guard<std::mutex> lock(m_AiWakeLock);
    m_AiWake.notify_all();
}

void GameScene::set_ai_state(std::int8_t state)
{
    m_cAiState.store(state, std::memory_order_release);
    if (state == AI_STATE_SEARCH)
        wake_ai_worker();
    if (state == AI_STATE_SEARCH && !m_bAiWorkCounted) {
        m_bAiWorkCounted = true;
        engine::begin_background_work();
    } else if (state != AI_STATE_SEARCH && m_bAiWorkCounted) {
        m_bAiWorkCounted = false;
        engine::end_background_work();
    }
}

void GameScene::cancel_ai_move()
{
    // The search plays on the one shared board: it must end before the board
    // is reset, and what it found belongs to a position that is gone.
    std::unique_lock<std::mutex> lock(m_AiWakeLock);
    m_AiWake.wait(lock, [this] { return !m_bAiSearching; });
    set_ai_state(AI_STATE_IDLE);
}

void GameScene::update_ai_proc(float dt)
{
    const std::int8_t state = m_cAiState.load(std::memory_order_acquire);
    if (state == AI_STATE_WAITING) {
        m_fAiDelay += dt;
        if (m_fAiDelay >= AI_DELAY_SECONDS) {
            m_fAiDelay = 0;
            set_ai_state(AI_STATE_SEARCH);
        }
        return;
    }
    if (state == AI_STATE_MOVE_READY)
        take_ai_move();
}

void GameScene::take_ai_move()
{
    set_ai_state(AI_STATE_IDLE);
    const int fromRow = m_pChess->m_nLastFromRow;
    const int fromCol = m_pChess->m_nLastFromCol;
    const int toRow = m_pChess->m_nLastToRow;
    const int toCol = m_pChess->m_nLastToCol;
    // A search that found no move leaves the player's move in those fields.
    if (m_cTurn != ex_cPlayer2 || !is_square(toRow, toCol) || m_pChess->get_color(toRow, toCol) != m_cTurn)
        return;
    save_gimul_move(fromRow, fromCol, toRow, toCol);
    gimul_move_begin(fromRow, fromCol, toRow, toCol);
}

void GameScene::cb_multi_time_out()
{
    pre_replaceScene();
}

// Online messages

void GameScene::update_msg_proc()
{
    try_held_move();
    try_held_promotion();
    if (getCommonMsgCnt() < 1)
        return;
    getCommonMsg();
    switch (ex_cMsg[0]) {
    case MSG_ERROR:
        handle_connection_lost();
        break;
    case MSG_MOVE:
        handle_move_message(ex_cMsg);
        break;
    case MSG_OPPONENT_LEFT:
        handle_opponent_left();
        break;
    case MSG_PROMOTION:
        handle_promotion_message(ex_cMsg[1]);
        break;
    case MSG_REMATCH:
        handle_rematch_message(ex_cMsg[1]);
        break;
    default:
        break;
    }
}

bool GameScene::is_opponent_to_move() const
{
    return m_cResult == RESULT_NONE && !m_bBusy && m_cTurn == ex_cPlayer2 && m_cSpineStatus == SPINE_IDLE;
}

void GameScene::handle_move_message(const std::int8_t* pMessage)
{
    if (pMessage[1] == MSG_TIME_OUT) {
        if (m_cResult != RESULT_NONE || m_cTurn != ex_cPlayer2)
            return;
        m_cResult = RESULT_TIME_WIN;
        if (m_cGiboCount < GAME_GIBO_SIZE) {
            m_cGiboCol[m_cGiboCount] = m_cGiboRow[m_cGiboCount] = static_cast<std::int8_t>(GIBO_TIME_OUT_WIN);
            ++m_cGiboCount;
        }
        m_bBusy = true;
        announce_time_out();
        return;
    }
    if (!is_square(pMessage[1], pMessage[2]) || !is_square(pMessage[3], pMessage[4]) || m_cResult != RESULT_NONE)
        return;
    if (is_opponent_to_move()) {
        play_opponent_move(pMessage[1], pMessage[2], pMessage[3], pMessage[4]);
        return;
    }
    // This side's own move is still being shown; the opponent's answer waits.
    if (m_bHeldMove)
        return;
    m_bHeldMove = true;
    std::copy_n(pMessage + 1, 4, m_cHeldMove);
}

void GameScene::try_held_move()
{
    if (!m_bHeldMove)
        return;
    if (m_cResult != RESULT_NONE) {
        m_bHeldMove = false;
        return;
    }
    if (!is_opponent_to_move())
        return;
    m_bHeldMove = false;
    play_opponent_move(m_cHeldMove[0], m_cHeldMove[1], m_cHeldMove[2], m_cHeldMove[3]);
}

void GameScene::play_opponent_move(int fromRow, int fromCol, int toRow, int toCol)
{
    if (m_pChess->get_color(fromRow, fromCol) != ex_cPlayer2)
        return;
    m_cMoveState = MOVE_STATE_IDLE;
    m_pChess->find_all_move(nullptr, nullptr, fromRow, fromCol, nullptr, 0);
    if (!m_pChess->is_move(fromRow, fromCol, toRow, toCol))
        return;
    m_pChess->set_move(fromRow, fromCol, toRow, toCol);
    save_gimul_move(fromRow, fromCol, toRow, toCol);
    gimul_move_begin(fromRow, fromCol, toRow, toCol);
}

void GameScene::handle_promotion_message(int type)
{
    const int kind = type - ex_cPlayer2;
    if (kind < chess::kQueen || kind > chess::kKnight || m_cResult != RESULT_NONE)
        return;
    m_cHeldPromotion = static_cast<std::int8_t>(type);
    try_held_promotion();
}

void GameScene::try_held_promotion()
{
    if (m_cHeldPromotion < 0)
        return;
    // The choice may arrive while the promoting move is still being shown.
    const bool bAwaited = BasePopup::getTopPopupType() == POPUP_KIND_PROMOTION && m_cTurn == ex_cPlayer2 &&
                          m_pChess->m_bPromote;
    if (!bAwaited)
        return;
    const int type = m_cHeldPromotion;
    m_cHeldPromotion = NO_HELD_PROMOTION;
    promotion_proc(type);
    close_popup();
}

void GameScene::handle_rematch_message(int opponentClass)
{
    // A rematch starts only after this side asked for one.
    if (!m_pWaitBack || !m_pWaitBack->is_visible())
        return;
    m_bOnlinePlaying = true;
    ex_cPlayer1 = ex_cPlayer1 == chess::kWhite ? chess::kBlack : chess::kWhite;
    ex_cPlayer2 = ex_cPlayer1 == chess::kWhite ? chess::kBlack : chess::kWhite;
    if (opponentClass != ex_cPlayer2Class && isValidClass(opponentClass)) {
        ex_cPlayer2Class = static_cast<std::int8_t>(opponentClass);
        init_opp_class(opponentClass, m_fVisibleHeight - GAME_OPP_BADGE_FROM_TOP);
    }
    m_pWaitBack->set_visible(false);
    m_pWaitLabel->set_visible(false);
    chess_init();
    draw_gimul();
}

void GameScene::end_top_popup_for_notice()
{
    // The online result popup ends its own countdown here once it exists;
    // every other popup simply closes.
    if (BasePopup::getTopPopupType() == POPUP_KIND_MULTI_RESULT)
        return;
    if (BasePopup::getPopupCount() > 0)
        close_popup();
}

void GameScene::handle_connection_lost()
{
    m_bOnlinePlaying = false;
    end_top_popup_for_notice();
    create_popup(POPUP_KIND_MULTI_ERROR);
}

void GameScene::handle_opponent_left()
{
    if (m_bOnlinePlaying)
        book_online_result_silently(RESULT_WIN);
    end_top_popup_for_notice();
    create_popup(POPUP_KIND_MULTI_OPP_LEAVE);
}
