// GameScene: the online game's messages from the other player and the room.
#include "game/game_scene.h"

#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "state/gibo_files.h"
#include "ladder/multi_result_popup.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

void GameScene::cb_multi_time_out()
{
    pre_replaceScene();
}

void GameScene::update_msg_proc()
{
    report_game_over();
    try_held_move();
    try_held_promotion();
    // A notice waits for the move before it; the messages after it wait too.
    if (m_cHeldNotice[0] != 0) {
        if (is_move_in_flight())
            return;
        std::int8_t notice[MESSAGE_SIZE];
        std::copy_n(m_cHeldNotice, MESSAGE_SIZE, notice);
        m_cHeldNotice[0] = 0;
        handle_message(notice);
        return;
    }
    if (getCommonMsgCnt() < 1)
        return;
    getCommonMsg();
    if (is_game_ending_notice(ex_cMsg) && is_move_in_flight()) {
        std::copy_n(ex_cMsg, MESSAGE_SIZE, m_cHeldNotice);
        return;
    }
    handle_message(ex_cMsg);
}

void GameScene::report_game_over()
{
    if (m_cResult == RESULT_NONE || m_bGameOverSent)
        return;
    m_bGameOverSent = true;
    doMultiGameOver();
}

bool GameScene::is_game_ending_notice(const std::int8_t* pMessage)
{
    const bool bTimeOut = pMessage[0] == MSG_MOVE && pMessage[1] == MOVE_TIME_OUT;
    return bTimeOut || pMessage[0] == MSG_OPPONENT_LEFT || pMessage[0] == MSG_ERROR;
}

bool GameScene::is_move_in_flight() const
{
    // A popup (the promotion choice) waits for the player or the opponent's
    // choice: nothing is in flight then.
    const bool bShowing = m_bBusy && m_cResult == RESULT_NONE && BasePopup::getPopupCount() == 0;
    return m_bHeldMove || bShowing;
}

void GameScene::handle_message(const std::int8_t* pMessage)
{
    switch (pMessage[0]) {
    case MSG_ERROR:
        handle_connection_lost();
        break;
    case MSG_MOVE:
        handle_move_message(pMessage);
        break;
    case MSG_OPPONENT_LEFT:
        handle_opponent_left();
        break;
    case MSG_PROMOTION:
        handle_promotion_message(pMessage[1]);
        break;
    case MSG_REMATCH:
        handle_rematch_message(pMessage[1]);
        break;
    default:
        break;
    }
}

// All four must hold before a received move may touch the board: the game undecided, no slide or
// notice in progress, the opponent's turn and no text pending.
bool GameScene::is_opponent_to_move() const
{
    return m_cResult == RESULT_NONE && !m_bBusy && m_cTurn == ex_cPlayer2 && m_cSpineStatus == SPINE_IDLE;
}

void GameScene::handle_move_message(const std::int8_t* pMessage)
{
    if (pMessage[1] == MOVE_TIME_OUT) {
        // Only the opponent's own device judges its clock: whenever it says
        // so, the opponent has lost.
        if (m_cResult != RESULT_NONE || !m_bOnlinePlaying)
            return;
        m_cResult = RESULT_TIME_WIN;
        record_time_out(GIBO_TIME_OUT_WIN);
        m_bBusy = true;
        announce_time_out();
        return;
    }
    const bool bOnBoard = chess::on_board(pMessage[1], pMessage[2]) && chess::on_board(pMessage[3], pMessage[4]);
    if (!bOnBoard || m_cResult != RESULT_NONE)
        return;
    if (is_opponent_to_move()) {
        play_opponent_move(pMessage[1], pMessage[2], pMessage[3], pMessage[4]);
        return;
    }
    // The answer to this side's move may come while that move is still
    // being shown: it waits for its turn. Anything else (a second copy, a
    // move out of turn) cannot be the opponent's next move.
    const bool bOwnMoveShown = m_cTurn == ex_cPlayer1 && m_bBusy;
    if (!bOwnMoveShown || m_bHeldMove)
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
    // Cleared first, so a move that play_opponent_move refuses is not tried again on the next
    // call.
    m_bHeldMove = false;
    play_opponent_move(m_cHeldMove[0], m_cHeldMove[1], m_cHeldMove[2], m_cHeldMove[3]);
}

// Puts a received move through the same steps as a touched one. The sender has already mirrored
// the coordinates, so they fit this board. A move from a square without an opponent's piece, or
// one is_move refuses, is ignored.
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
    // Taking off the colour leaves the kind, and the range from kQueen to kKnight lets no king or
    // pawn through.
    const int kind = type - ex_cPlayer2;
    if (kind < chess::kQueen || kind > chess::kKnight || m_cResult != RESULT_NONE)
        return;
    // A choice with no promotion of the opponent's under way would complete
    // a later one: it is dropped.
    if (!is_opponent_promotion_pending())
        return;
    m_cHeldPromotion = static_cast<std::int8_t>(type);
    try_held_promotion();
}

bool GameScene::is_opponent_promotion_pending() const
{
    // The opponent's pawns run down the board towards row 7.
    constexpr int OPPONENT_PROMOTION_ROW = 7;
    if (m_bHeldMove) {
        // A held move is not on the board yet, so the pawn is still looked up on its starting
        // square; m_cHeldMove[2] is the target row.
        const bool bPawn = m_pChess->get_type(m_cHeldMove[0], m_cHeldMove[1]) == ex_cPlayer2 + chess::kPawn;
        return bPawn && m_cHeldMove[2] == OPPONENT_PROMOTION_ROW;
    }
    return m_cTurn == ex_cPlayer2 && m_pChess->m_bPromote;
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
    // The choice is cleared before use so it serves one promotion. The popup closes afterwards: a
    // turn change inside promotion_proc sees it open and leaves the screen shut, and closing it
    // gives the buttons back.
    m_cHeldPromotion = NO_HELD_PROMOTION;
    promotion_proc(type);
    close_promotion_choice();
}

void GameScene::handle_rematch_message(int opponentClass)
{
    // A rematch starts only after this side asked for one.
    if (!is_waiting_for_rematch())
        return;
    begin_online_game();
    ex_cPlayer1 = static_cast<std::int8_t>(chess::other_color(ex_cPlayer1));
    ex_cPlayer2 = static_cast<std::int8_t>(chess::other_color(ex_cPlayer1));
    if (opponentClass != ex_cPlayer2Class && isValidClass(opponentClass)) {
        ex_cPlayer2Class = static_cast<std::int8_t>(opponentClass);
        init_opp_class(opponentClass, m_fVisibleHeight - GAME_OPP_BADGE_FROM_TOP);
    }
    m_pWaitBack->set_visible(false);
    m_pWaitLabel->set_visible(false);
    chess_init();
    draw_gimul();
}

bool GameScene::is_waiting_for_rematch() const
{
    return m_pWaitBack && m_pWaitBack->is_visible();
}

void GameScene::end_top_popup_for_notice()
{
    // The online result popup stays below the notice, without its rematch;
    // every other popup simply closes.
    if (auto* pResult = dynamic_cast<MultiResultPopup*>(BasePopup::getTopPopup())) {
        pResult->setExceptionProc();
        return;
    }
    if (BasePopup::getPopupCount() > 0)
        close_popup();
}

void GameScene::handle_connection_lost()
{
    // After the opponent left, a failed send only says the room is gone.
    if (BasePopup::getTopPopupType() == POPUP_KIND_MULTI_OPP_LEAVE)
        return;
    book_decided_result();
    end_online_game();
    end_top_popup_for_notice();
    create_popup(POPUP_KIND_MULTI_ERROR);
}

void GameScene::handle_opponent_left()
{
    // A result already decided (still being announced) stands.
    book_decided_result();
    // Leaving counts as a win for this side only if the online game is still marked as playing
    // after a decided result was booked.
    if (m_bOnlinePlaying)
        book_online_result_silently(RESULT_WIN);
    end_top_popup_for_notice();
    create_popup(POPUP_KIND_MULTI_OPP_LEAVE);
}
