// GameScene: the computer's worker thread and the handshake with it.
#include "game/game_scene.h"

#include <chrono>

#include "engine/services/background_work.h"
#include "state/shared_state.h"

namespace {

constexpr auto WORKER_POLL = std::chrono::milliseconds(50);

}  // namespace

// The computer's worker

GameScene::~GameScene()
{
    if (m_AiWorker.joinable()) {
        m_cAiThread.store(AI_THREAD_STOP_REQUESTED, std::memory_order_release);
        // A search under way gives up within a few milliseconds, so the join is short.
        m_pChess->stop_search();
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
    // What a search finds belongs to a position that is about to go, and the
    // board is the worker's until play_ai returns: the search is called off,
    // which ends it within a few milliseconds, and only then is the board ours.
    std::unique_lock<std::mutex> lock(m_AiWakeLock);
    m_pChess->stop_search();
    m_AiWake.wait(lock, [this] { return !m_bAiSearching; });
    m_pChess->clear_stop();
    set_ai_state(AI_STATE_IDLE);
}

bool GameScene::is_ai_searching()
{
    const std::lock_guard<std::mutex> lock(m_AiWakeLock);
    return m_bAiSearching;
}

void GameScene::end_ai_worker()
{
    std::int8_t running = AI_THREAD_RUNNING;
    m_cAiThread.compare_exchange_strong(running, AI_THREAD_STOP_REQUESTED, std::memory_order_acq_rel);
    m_pChess->stop_search();
    wake_ai_worker();
}

void GameScene::ai_proc()
{
    m_fAiDelay = 0;
    m_cMoveState = MOVE_STATE_IDLE;
    set_ai_state(AI_STATE_WAITING);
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
    if (m_cTurn != ex_cPlayer2 || !chess::on_board(toRow, toCol) || m_pChess->get_color(toRow, toCol) != m_cTurn)
        return;
    save_gimul_move(fromRow, fromCol, toRow, toCol);
    gimul_move_begin(fromRow, fromCol, toRow, toCol);
}
