// GameScene: the per-frame step, the clocks and the time bars.
#include "game/game_scene.h"

#include <algorithm>

#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "game/board_layout.h"
#include "state/gibo_files.h"
#include "state/pending_loss.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace {
// Runs the scene frame by frame and keeps the move clock. update first handles flags raised
// elsewhere and the state of the announcement, stops there while m_bBusy is set, and otherwise
// advances the clock, the computer or the replay. One clock, m_fMoveTime, serves both sides, and
// m_cTurn picks the bar it shortens. When time runs out, on_move_time_up sets the result and
// announce_time_out starts the announcement, whose end update passes to update_spine_proc.
constexpr const char* GAUGE_GREEN_IMAGE = "game/ingame_timegage_green.webp";
constexpr const char* GAUGE_RED_IMAGE = "game/ingame_timegage_red.webp";
constexpr float GAUGE_WIDTH = 720.0f;
constexpr float GAUGE_HEIGHT = 13.0f;
constexpr float GAUGE_FROM_CENTRE = 371.0f;

// The red bar is hidden for frames 21-39 of each 40-frame period.
constexpr std::int8_t BLINK_HIDE_FRAME = 21;
constexpr std::int8_t BLINK_PERIOD = 40;
constexpr std::int8_t BLINK_SOUND_FRAME = 1;
constexpr float EFFECT_STOP_SECONDS = 1.0f;

constexpr const char* TEXT_OVER_TIME = "text_overtime";

}  // namespace

void GameScene::update(float dt)
{
    if (ex_bCall) {
        ex_bCall = false;
        // A call that arrives with the reward advert's flag is dropped. The flag is cleared
        // further down, so this test still sees it.
        if (!ex_bRewardAdUndo)
            update_excall_proc();
    }
    if (m_cSpineStatus == SPINE_FINISHED) {
        // Set before the call, so that an announcement started inside update_spine_proc is not
        // overwritten with idle.
        m_cSpineStatus = SPINE_IDLE;
        update_spine_proc();
    }
    if (m_cSpineStatus == SPINE_PLAYING) {
        m_fSpineTime += dt;
        // Ends an announcement whose finish was not reported in time; the next frame then handles
        // it like a normal finish.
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
    // Placed above the busy test, so messages are still handled while the scene is busy.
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
    // The flag keeps stopEffect from being called again on each later frame.
    if (m_cTurn == ex_cPlayer2 && !m_bEffectStopped && bLate) {
        m_bEffectStopped = true;
        stopEffect();
    }
}

// Offline, the pause popup opens only when no popup is up and the menu is enabled. Online, a game
// still running once a decided result has been booked counts as a loss.
void GameScene::update_excall_proc()
{
    if (isOfflinePlay()) {
        if (BasePopup::getPopupCount() == 0 && m_pMenu && m_pMenu->is_enabled())
            create_popup(POPUP_KIND_PAUSE);
        return;
    }
    // A result already decided (still being announced) stands.
    book_decided_result();
    if (ex_cPlayType == PLAY_TYPE_ONLINE && m_bOnlinePlaying)
        book_online_result_silently(RESULT_LOSE);
}

// Pairs with end_online_game: the playing flag and the pending mark are set together here and
// cleared together there.
void GameScene::begin_online_game()
{
    m_bOnlinePlaying = true;
    m_bGameOverSent = false;
    markOnlineGamePending();
}

void GameScene::end_online_game()
{
    m_bOnlinePlaying = false;
    clearOnlineGamePending();
}

// Clock

engine::Sprite*& GameScene::gauge_of(int color)
{
    // Returns the member itself by reference, so rebuild_gauge can put a new sprite into it.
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
    pGauge = add_child(std::move(gauge), Z_ITEM);
}

void GameScene::cut_gauge(engine::Sprite* pGauge, float moveTime)
{
    if (!pGauge)
        return;
    // With half of MOVE_SECONDS used, 360 of the 720 units remain. Time past the limit gives an
    // empty bar, not a negative width. The bar is anchored at its left, so it shrinks from the
    // right.
    const float width = std::max(0.0f, (MOVE_SECONDS - moveTime) / MOVE_SECONDS * GAUGE_WIDTH);
    pGauge->set_texture_rect({{0, 0}, {width, GAUGE_HEIGHT}});
}

// Building a new bar also gets rid of a red or blinked-out one. The clock is shared, so it
// restarts whichever side is given.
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
            // Read before the rebuild removes the old bar. pGauge is a reference, so from there on
            // it names the red one.
            const float y = pGauge ? pGauge->position().y : m_fOriginY;
            rebuild_gauge(pGauge, GAUGE_RED_IMAGE, y);
        }
        // Counts frames, not seconds: the sound plays on 1, the bar hides on 21, and on 40 it
        // shows again and the count restarts.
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
    // Also trims a new red bar, which would otherwise show at full width.
    cut_gauge(pGauge, moveTime);
}

// m_bBusy stops the clock in later frames. The result is seen from ex_cPlayer1, so with two
// players ex_cPlayer2 running out is a win.
void GameScene::on_move_time_up()
{
    m_bBusy = true;
    if (ex_cPlayType == PLAY_TYPE_ONLINE) {
        m_cResult = RESULT_TIME_LOSE;
        doPieceMove(MOVE_TIME_OUT, MOVE_TIME_OUT, MOVE_TIME_OUT, MOVE_TIME_OUT);
        record_time_out(GIBO_TIME_OUT_LOSE);
    } else if (ex_cPlayType == PLAY_TYPE_TWO_PLAYERS) {
        m_cResult = m_cTurn == ex_cPlayer2 ? RESULT_TIME_WIN : RESULT_TIME_LOSE;
    } else {
        m_cResult = RESULT_TIME_LOSE;
    }
    announce_time_out();
}

// With a promotion waiting at index 10, that ply stays there, the time-out goes to index 11 and
// the count ends at 12. A full record takes no entry.
void GameScene::record_time_out(int entry)
{
    // A pawn move waiting for its promotion choice is recorded but not yet
    // counted: it is kept, as a move with no choice.
    if (m_pChess->m_bPromote && m_cGiboCount < GIBO_MAX_PLIES) {
        m_cGiboKind[m_cGiboCount] = GIBO_KIND_MOVE;
        ++m_cGiboCount;
    }
    if (m_cGiboCount >= GIBO_MAX_PLIES)
        return;
    m_cGiboCol[m_cGiboCount] = m_cGiboRow[m_cGiboCount] = static_cast<std::int8_t>(entry);
    ++m_cGiboCount;
}

void GameScene::announce_time_out()
{
    m_cMoveState = MOVE_STATE_IDLE;
    set_input_enabled(false, false, false);
    spine_animation(TEXT_OVER_TIME);
    playEffect(OVER_TIME_SOUND);
}
