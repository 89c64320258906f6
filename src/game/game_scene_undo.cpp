// GameScene: undo with undo items, replay of a stored record, saving a record.
#include "game/game_scene.h"

#include <algorithm>
#include <string>

#include "bridge/host_calls.h"
#include "bridge/sound_helpers.h"
#include "game/board_layout.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

// One undo takes back two plies, a move and the answer to it, so the side to move afterwards is
// the same as before.
constexpr int UNDO_PLIES = 2;
constexpr const char* TEXT_OVER_TIME = "text_overtime";
constexpr int ACHIEVE_FIRST_GIBO_BYTE = 2;

// The one rule every way through a record follows: a ply is played only when
// it moves a piece of the side to move as the rules allow. The rules alone
// would move either side's piece, and the screen has a sprite only for the
// side to move.
bool is_playable_ply(MChess& chess, int turn, const GiboMove& move)
{
    if (chess.get_color(move.fromRow, move.fromCol) != turn)
        return false;
    chess.find_all_move(nullptr, nullptr, move.fromRow, move.fromCol, nullptr, 0);
    return chess.is_move(move.fromRow, move.fromCol, move.toRow, move.toCol);
}

}  // namespace

// The button has two faces. With items left it shows their number and works once two plies are on
// record. With none left it shows the advert mark and depends only on ex_cRewardAdLoad, whatever
// the ply count. Call it again after either value or m_cGiboCount changes.
void GameScene::view_undo_btn()
{
    if (!m_pUndoBtn)
        return;
    if (ex_nUndoItem >= 1) {
        m_pUndoNumLabel->set_string(std::to_string(ex_nUndoItem));
        m_pUndoNumLabel->set_visible(true);
        m_pUndoAdSprite->set_visible(false);
        m_pUndoBtn->set_enabled(m_cGiboCount >= UNDO_PLIES);
        return;
    }
    m_pUndoNumLabel->set_visible(false);
    m_pUndoAdSprite->set_visible(true);
    const bool bAdvertReady = ex_cRewardAdLoad == 1;
    m_pUndoBtn->set_enabled(bAdvertReady);
    m_pUndoAdSprite->set_color(bAdvertReady ? engine::colors::kWhite : engine::colors::kGrey);
}

// With one item and 7 plies on record, the item is spent, the first 5 plies are rebuilt and the
// button turns to its advert face. With an item but fewer than two plies nothing happens and the
// item is kept. With no item, the ready flag is cleared before the refresh, so the button is
// already grey when the advert is asked for.
void GameScene::press_undo()
{
    if (m_cGiboCount >= UNDO_PLIES && ex_nUndoItem >= 1) {
        --ex_nUndoItem;
        infoWrite();
        undo_proc(m_cGiboCount - UNDO_PLIES);
        view_undo_btn();
        return;
    }
    if (ex_nUndoItem <= 0) {
        ex_cRewardAdLoad = 0;
        view_undo_btn();
        doRewardAdOn();
    }
}

// Nothing is reversed: the board is set up afresh and the first n recorded plies are played again
// without animation. The record arrays are only read in the loop, so chess_init must leave them
// intact, and a replay can step forward again afterwards.
void GameScene::undo_proc(int n)
{
    // Comes first, because a move the computer is still working out belongs to the position about
    // to be dropped.
    cancel_ai_move();
    chess_init();
    n = std::clamp(n, 0, GIBO_MAX_PLIES);
    int lastToRow = -1;
    int lastToCol = -1;
    for (int k = 0; k < n; ++k) {
        if (isGiboTimeOutEntry(static_cast<std::uint8_t>(m_cGiboCol[k]))) {
            // A time-out entry moves no piece, so it is not counted. With n = 5 and the entry at
            // index 4, n drops to 4 and the loop ends.
            --n;
            continue;
        }
        const GiboMove move = decodeGiboMove(m_cGiboCol[k], m_cGiboRow[k]);
        // A ply that cannot be played ends the rebuilt game there.
        if (!is_playable_ply(*m_pChess, m_cTurn, move)) {
            n = k;
            break;
        }
        m_pChess->set_move(move.fromRow, move.fromCol, move.toRow, move.toCol);
        lastToRow = move.toRow;
        lastToCol = move.toCol;
        const int taken = m_pChess->m_nTakenType;
        // A taken row of -1 means no capture. The range test keeps the type a valid index into the
        // counters.
        if (m_pChess->m_nTakenRow != -1 && taken >= 0 && taken < GAME_PIECE_TYPE_COUNT)
            ++m_cCatchedNum[taken];
        m_pChess->m_bTake = m_pChess->m_bCastle = m_pChess->m_bPassTake = 0;
        if (m_pChess->m_bPromote) {
            // The choice comes from the record, so no promotion popup is needed here.
            m_pChess->after_promotion(recorded_promotion_kind(m_cGiboKind[k]));
            m_pChess->m_bPromote = 0;
        } else if (m_pChess->m_bCheck) {
            m_pChess->m_bCheck = 0;
        } else if (m_pChess->m_bMate || m_pChess->m_bStalemate || m_pChess->m_bDrawMaterial) {
            // Leaves before the turn changes hands: the end flag stays set and m_cTurn stays with
            // the side that made the last move.
            break;
        }
        m_cTurn = static_cast<std::int8_t>(chess::other_color(m_cTurn));
    }
    // Without a replayed ply there is no target square, so the mark is not moved here.
    if (n > 0 && lastToRow >= 0)
        m_pMoveMark->set_position(square_centre(lastToRow, lastToCol));
    m_cGiboCount = static_cast<std::uint8_t>(n);
    // The back key too: chess_init turned it off when the computer had the
    // first move, and the player is to move again now.
    if (ex_cPlayType != PLAY_TYPE_REPLAY)
        set_input_enabled(true, true, true);
    if (m_pUndoBtn)
        view_undo_btn();
    draw_gimul();
    for (int type = 0; type < GAME_PIECE_TYPE_COUNT; ++type) {
        if (m_cCatchedNum[type] >= 1)
            view_catched_num(type);
    }
    // Taken back to the computer's turn (an undo while it was thinking): it moves again.
    if (ex_cPlayType == PLAY_TYPE_AI && m_cTurn == ex_cPlayer2)
        ai_proc();
}

// The pause button's visibility doubles as the "auto play is on" flag. One ply is played each time
// the timer reaches GIBO_STEP_SECONDS, and the count stops at m_cGiboLength. On a promotion the
// count is not advanced here, so it still points at the promoting ply.
void GameScene::update_gibo_proc(float dt)
{
    if (!m_pGiboPauseBtn || !m_pGiboPauseBtn->is_visible() || m_cGiboCount >= m_cGiboLength)
        return;
    m_fGiboTime += dt;
    if (m_fGiboTime < GIBO_STEP_SECONDS)
        return;
    m_fGiboTime = 0;
    gibo_play_proc(m_cGiboCount);
    if (!m_pChess->m_bPromote)
        advance_gibo_count();
}

void GameScene::advance_gibo_count()
{
    if (m_cGiboCount < GIBO_MAX_PLIES)
        ++m_cGiboCount;
}

// Plays ply i with its animation but leaves m_cGiboCount alone; stepping the count is the caller's
// job. A time-out entry shows its text and sound instead of a move.
void GameScene::gibo_play_proc(int i)
{
    if (i < 0 || i >= GIBO_MAX_PLIES)
        return;
    m_cMoveState = MOVE_STATE_IDLE;
    if (isGiboTimeOutEntry(static_cast<std::uint8_t>(m_cGiboCol[i]))) {
        set_input_enabled(false, false, false);
        spine_animation(TEXT_OVER_TIME);
        playEffect(OVER_TIME_SOUND);
        return;
    }
    const GiboMove move = decodeGiboMove(m_cGiboCol[i], m_cGiboRow[i]);
    if (!is_playable_ply(*m_pChess, m_cTurn, move))
        return;
    set_menu_enabled(false);
    set_key_enabled(false);
    m_pChess->set_move(move.fromRow, move.fromCol, move.toRow, move.toCol);
    gimul_move_begin(move.fromRow, move.fromCol, move.toRow, move.toCol);
}

// Restarting the timer gives the first automatic ply a full interval after the press. Both buttons
// must exist; replay_control checks that first.
void GameScene::set_auto_play(bool bOn)
{
    m_fGiboTime = 0;
    m_pGiboPlayBtn->set_visible(!bOn);
    m_pGiboPauseBtn->set_visible(bOn);
}

void GameScene::replay_control(int tag)
{
    if (!m_pGiboPlayBtn || !m_pGiboPauseBtn)
        return;
    const int count = m_cGiboCount;
    const auto is_time_out = [this](int entry) { return isGiboTimeOutEntry(static_cast<std::uint8_t>(m_cGiboCol[entry])); };
    switch (tag) {
    case TAG_TO_START:
        m_fGiboTime = 0;
        if (count != 0) {
            chess_init();
            draw_gimul();
        }
        break;
    case TAG_ONE_BACK:
        set_auto_play(false);
        // A trailing time-out goes together with the ply before it, so one press still changes the
        // board: with 5 entries and a time-out at index 4, 3 plies are rebuilt. Without it, 4 are.
        if (count >= 2)
            undo_proc(is_time_out(count - 1) ? count - 2 : count - 1);
        else if (count == 1 && is_time_out(0))
            m_cGiboCount = 0;
        else if (count == 1)
            undo_proc(0);
        break;
    case TAG_GIBO_PLAY:
        set_auto_play(true);
        break;
    case TAG_GIBO_PAUSE:
        set_auto_play(false);
        break;
    case TAG_ONE_FORWARD:
        set_auto_play(false);
        if (count < m_cGiboLength) {
            gibo_play_proc(count);
            if (!m_pChess->m_bPromote)
                advance_gibo_count();
        }
        break;
    case TAG_TO_END:
        set_auto_play(false);
        undo_proc(m_cGiboLength);
        // undo_proc leaves time-out entries out of its count, so the full length is put back: a
        // record of 30 entries ending in a time-out comes back as 29 and is set to 30 again.
        m_cGiboCount = m_cGiboLength;
        break;
    default:
        break;
    }
}

void GameScene::gibo_save_proc(int slot)
{
    if (!isGiboSlot(slot))
        return;
    ex_ucGibo[GIBO_PLY_COUNT_BYTE] = m_cGiboCount;
    const auto* pCol = reinterpret_cast<const std::uint8_t*>(m_cGiboCol);
    const auto* pRow = reinterpret_cast<const std::uint8_t*>(m_cGiboRow);
    const auto* pKind = reinterpret_cast<const std::uint8_t*>(m_cGiboKind);
    std::copy_n(pCol, GIBO_MAX_PLIES, ex_ucGibo + GIBO_COLUMN_OFFSET);
    std::copy_n(pRow, GIBO_MAX_PLIES, ex_ucGibo + GIBO_ROW_OFFSET);
    std::copy_n(pKind, GIBO_MAX_PLIES, ex_ucGibo + GIBO_KIND_OFFSET);
    // A record that could not be written is kept for a later write and the
    // player told; it is not reported to the host as saved.
    const bool bRecordWritten = giboWrite(slot);
    const bool bNameWritten = giboNameWrite(slot);
    if (bRecordWritten && bNameWritten && ex_cAchieve[ACHIEVE_FIRST_GIBO_BYTE] == 0)
        dofirstGibo();
}
