// GameScene: what follows a landing: castling rook, captures, announcements,
// promotion, judging the position and passing the move.
#include "game/game_scene.h"

#include <span>
#include <string>

#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "engine/core/action.h"
#include "game/board_layout.h"
#include "state/shared_state.h"
#include "state/tables.h"
#include "ui/base_popup.h"
#include "ui/layout.h"

namespace {

constexpr const char* CAPTURE_ANIMATION = "ingame_die";
constexpr float CAPTURE_OFFSET_X = -28.0f;
constexpr float CAPTURE_OFFSET_Y = 9.0f;

constexpr const char* TEXT_CASTLING = "text_castling";
constexpr const char* TEXT_EN_PASSANT = "text_enpassant";
constexpr const char* TEXT_PROMOTION = "text_promotion";
constexpr const char* TEXT_CHECK = "text_check";
constexpr const char* TEXT_CHECKMATE = "text_checkmate";
constexpr const char* TEXT_STALEMATE = "text_stalemate";
constexpr const char* TEXT_DRAW = "text_draw";

constexpr int LAST_COL = chess::kBoardSize - 1;
// Castling: the rook and the king's column give the rook's landing column.
constexpr int ROOK_TARGET_WHITE_BOTTOM[2] = {3, 5};
// Entry 0 is for a rook from column 0, entry 1 for one from the last column. With player 1 black
// the board is turned round, so 3 and 5 become 7 - 5 = 2 and 7 - 3 = 4.
constexpr int ROOK_TARGET_BLACK_BOTTOM[2] = {2, 4};
// Tally slot (0 pawn, 1 bishop, 2 knight, 3 rook, 4 queen) of each kind.
constexpr int TALLY_SLOT[chess::kPawn + 1] = {-1, 4, 3, 1, 2, 0};
constexpr int TALLY_ROW_SIZE = 5;

// Both parts of a castling: the rook's landing and the castling text.
constexpr std::int8_t CASTLING_PARTS = 2;

}  // namespace

// Ends each slide, of the moving piece as of the castling rook. A branch that shows a text returns
// without judging the position; update_spine_proc picks the move up from m_cMoveState or
// m_cCastlingWait. m_cTurn is still the mover's until turn_change_proc runs.
void GameScene::cb_gimul_move_done(GimulSprite* pSprite)
{
    playEffect(MOVED_SOUND);
    pSprite->set_z_order(Z_ITEM);
    // This landing is the rook's: the king's landing has already set the mark and cleared the
    // flag, so only one half of the castling is ticked off.
    if (m_cMoveState == MOVE_STATE_CASTLING_ROOK) {
        m_cMoveState = MOVE_STATE_IDLE;
        finish_castling_part();
        return;
    }
    m_pMoveMark->set_position(pSprite->position());
    m_pMoveMark->set_visible(true);

    if (m_pChess->m_bCastle) {
        m_pChess->m_bCastle = 0;
        GimulSprite* pRook = getRCastling(pSprite->m_cCol);
        // With no rook to slide, no second landing would come, so the position is judged at once
        // and the turn can still pass.
        if (!pRook) {
            move_after_check_proc();
            return;
        }
        m_cMoveState = MOVE_STATE_CASTLING_ROOK;
        // Set before the text and the slide begin, as each ends in one finish_castling_part call.
        // They may end in either order: the first takes 2 to 1, the second 1 to 0 and goes on to
        // judging.
        m_cCastlingWait = CASTLING_PARTS;
        spine_animation(TEXT_CASTLING);
        playEffect(CASTLING_SOUND);
        const int* targets = ex_cPlayer1 == chess::kWhite ? ROOK_TARGET_WHITE_BOTTOM : ROOK_TARGET_BLACK_BOTTOM;
        gimul_move_begin(pRook, pRook->m_cRow, targets[pRook->m_cCol == LAST_COL ? 1 : 0]);
        return;
    }
    // No return here: a pawn may capture on the very square where it promotes, and the promotion
    // below must still follow.
    if (m_pChess->m_bTake) {
        gimul_moved_catched_proc();
        m_pChess->m_bTake = 0;
    }
    if (m_pChess->m_bPassTake) {
        m_cMoveState = MOVE_STATE_EN_PASSANT;
        gimul_moved_catched_proc();
        m_pChess->m_bPassTake = 0;
        spine_animation(TEXT_EN_PASSANT);
        playEffect(EN_PASSANT_SOUND);
        return;
    }
    // m_bPromote stays set until promotion_proc clears it, because the online code reads it to
    // tell whether the opponent's choice is due.
    if (m_pChess->m_bPromote) {
        m_cMoveState = MOVE_STATE_PROMOTION;
        spine_animation(TEXT_PROMOTION);
        playEffect(PROMOTION_SOUND);
        return;
    }
    move_after_check_proc();
}

void GameScene::finish_castling_part()
{
    if (m_cCastlingWait <= 0)
        return;
    if (--m_cCastlingWait == 0)
        move_after_check_proc();
}

void GameScene::gimul_moved_catched_proc()
{
    const int row = m_pChess->m_nTakenRow;
    const int col = m_pChess->m_nTakenCol;
    if (row == -1 || col == -1)
        return;
    // Only the victim's side is searched: the capturing sprite took over its target's row and
    // column when its slide began, so both may report the same square.
    const int victimColor = chess::other_color(m_cTurn);
    GimulSprite** ppSide = side_sprites(victimColor);
    for (int i = 0; i < GAME_PIECES_PER_SIDE; ++i) {
        GimulSprite* pSprite = ppSide[i];
        if (pSprite && pSprite->is_visible() && pSprite->isOnSquare(row, col)) {
            pSprite->set_visible(false);
            // find_sprite does not look at visibility, so a hidden piece must also lose its square
            // or it could be found there later.
            pSprite->m_cCol = pSprite->m_cRow = GimulSprite::OFF_BOARD;
            break;
        }
    }
    const int type = m_pChess->m_nTakenType;
    if (type < 0 || type >= GAME_PIECE_TYPE_COUNT)
        return;
    ++m_cCatchedNum[type];
    view_catched_num(type);
    ani_catched_num(type);
    playEffect(CAPTURE_SOUND);
}

// Finds the tally label of a piece type, or -1 when there is none. A white rook has slot 3, which
// gives label 5 + 3 = 8 if player 1 is white and label 3 if player 1 is black.
int GameScene::catched_label_index(int type) const
{
    if (type < 0 || type >= GAME_PIECE_TYPE_COUNT)
        return -1;
    const int slot = TALLY_SLOT[type % chess::kBlack];
    if (slot < 0)
        return -1;
    // The lower row counts player 2's pieces, the upper row player 1's.
    const bool bPlayer1Piece = (type < chess::kBlack) == (ex_cPlayer1 == chess::kWhite);
    return bPlayer1Piece ? TALLY_ROW_SIZE + slot : slot;
}

void GameScene::view_catched_num(int type)
{
    const int index = catched_label_index(type);
    if (index < 0)
        return;
    m_pCatchedLabel[index]->set_string(std::to_string(m_cCatchedNum[type]));
}

void GameScene::ani_catched_num(int type)
{
    const int index = catched_label_index(type);
    if (index < 0)
        return;
    const engine::Vec2 at = m_pCatchedLabel[index]->position();
    auto player = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS);
    player->set_position(at.x + CAPTURE_OFFSET_X, at.y + CAPTURE_OFFSET_Y);
    engine::SkeletonAnimation* pPlayer = add_child(std::move(player), Z_MARK);
    pPlayer->set_completion_handler([pPlayer](const std::string&) { pPlayer->remove_from_parent(); });
    if (!pPlayer->set_animation(0, CAPTURE_ANIMATION, false))
        pPlayer->remove_from_parent();
}

// Shows one announcement at a time, replacing an earlier one, and restarts the timing. What
// follows the text is left to update_spine_proc.
void GameScene::spine_animation(const char* name)
{
    m_fSpineTime = 0;
    m_cSpineStatus = SPINE_PLAYING;
    if (m_pSpineText)
        m_pSpineText->remove_from_parent();
    auto player = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS, 1.0f);
    player->set_position(m_fOriginX + m_fVisibleWidth * 0.5f, m_fOriginY + BOARD_CENTRE_Y - m_nBoardOffset);
    m_pSpineText = add_child(std::move(player), Z_MARK);
    engine::SkeletonAnimation* pPlayer = m_pSpineText;
    // The handler is given its own player, so on_spine_finished can tell the current text from one
    // that was replaced.
    pPlayer->set_completion_handler([this, pPlayer](const std::string&) { on_spine_finished(pPlayer); });
    // An animation that cannot play is continued by the watchdog.
    pPlayer->set_animation(0, name, false);
}

void GameScene::on_spine_finished(engine::SkeletonAnimation* pPlayer)
{
    pPlayer->remove_from_parent();
    if (pPlayer != m_pSpineText)
        return;
    m_pSpineText = nullptr;
    if (m_cSpineStatus == SPINE_PLAYING)
        m_cSpineStatus = SPINE_FINISHED;
}

// Chooses what follows an announcement. The unfinished parts of a move come first (promotion, en
// passant, castling); only then does a decided result or the change of turn follow. After a check
// text m_cResult is still RESULT_NONE, so the turn passes.
void GameScene::update_spine_proc()
{
    const std::int8_t topKind = BasePopup::getTopPopupType();
    if (topKind == POPUP_KIND_MULTI_OPP_LEAVE || topKind == POPUP_KIND_MULTI_ERROR)
        return;
    if (m_cMoveState == MOVE_STATE_PROMOTION) {
        // Reset first, because the choice may be made at once and lead straight to a new
        // announcement, whose end must not open the choice again.
        m_cMoveState = MOVE_STATE_IDLE;
        open_promotion_choice();
        return;
    }
    if (m_cMoveState == MOVE_STATE_EN_PASSANT) {
        m_cMoveState = MOVE_STATE_IDLE;
        move_after_check_proc();
        return;
    }
    if (m_cCastlingWait > 0) {
        finish_castling_part();
        return;
    }
    if (m_cResult != RESULT_NONE)
        result_proc();
    else
        turn_change_proc();
}

// The computer takes a queen and a replay its recorded piece, both at once. Every other mover gets
// the popup, even the online opponent: try_held_promotion waits for it to be on top before using
// the choice received.
void GameScene::open_promotion_choice()
{
    const bool bComputer = ex_cPlayType == PLAY_TYPE_AI && m_cTurn == ex_cPlayer2;
    if (bComputer) {
        promotion_proc(m_cTurn + chess::kQueen);
        return;
    }
    if (ex_cPlayType == PLAY_TYPE_REPLAY) {
        promotion_proc(recorded_promotion_type(m_cGiboKind[m_cGiboCount]));
        return;
    }
    create_popup(POPUP_KIND_PROMOTION);
}

int GameScene::recorded_promotion_type(int kindEntry) const
{
    return m_cTurn + recorded_promotion_kind(kindEntry);
}

int GameScene::recorded_promotion_kind(int kindEntry)
{
    // A damaged entry still promotes, to a queen, so the replay goes on.
    const int kind = giboPromotionKind(kindEntry);
    return kind != 0 ? kind : chess::kQueen;
}

// Puts the chosen piece in the pawn's place, on the screen and in the engine, completes the record
// and has the position judged. The type holds colour and kind together.
void GameScene::promotion_proc(int type)
{
    const int row = m_pChess->m_nLastToRow;
    const int col = m_pChess->m_nLastToCol;
    const char* image = pieceImage(type);
    GimulSprite* pPawn = getSelectSprite(row, col);
    if (!pPawn || !image)
        return;
    GimulSprite** ppSide = side_sprites(m_cTurn == chess::kWhite ? chess::kWhite : chess::kBlack);
    int slot = 0;
    while (slot < GAME_PIECES_PER_SIDE && ppSide[slot] != pPawn)
        ++slot;
    auto piece = GimulSprite::create(image);
    // The last check before anything changes: a failed one leaves the pawn and its slot as they
    // were.
    if (slot == GAME_PIECES_PER_SIDE || !piece)
        return;
    piece->m_cType = static_cast<std::int8_t>(type);
    piece->m_cRow = static_cast<std::int8_t>(row);
    piece->m_cCol = static_cast<std::int8_t>(col);
    piece->set_position(pPawn->position());
    pPawn->remove_from_parent();
    ppSide[slot] = add_child(std::move(piece), Z_ITEM);

    // The engine is given the type without the black offset: kBlack + kQueen is passed as kQueen.
    m_pChess->after_promotion(m_cTurn == chess::kWhite ? type : type - chess::kBlack);
    m_pChess->m_bPromote = 0;
    if (ex_cPlayType == PLAY_TYPE_REPLAY) {
        advance_gibo_count();
    } else if (m_cGiboCount < GIBO_MAX_PLIES) {
        // save_gimul_move stored the squares but neither kind nor count, as the piece was not yet
        // chosen. Both are completed here, so the next move gets a new entry.
        m_cGiboKind[m_cGiboCount] = static_cast<std::int8_t>(type);
        ++m_cGiboCount;
    }
    move_after_check_proc();
}

bool GameScene::is_repetition() const
{
    const auto entries = [](const std::int8_t* pEntries) {
        return std::span(reinterpret_cast<const std::uint8_t*>(pEntries), GIBO_MAX_PLIES);
    };
    return isGiboRepetition(entries(m_cGiboCol), entries(m_cGiboRow), m_cGiboCount);
}

// Looks for check, mate, stalemate and draw in that order. The first one found shows its text and
// returns, leaving the rest to update_spine_proc; a quiet position passes the turn at once.
void GameScene::move_after_check_proc()
{
    if (m_pChess->m_bCheck) {
        m_pChess->m_bCheck = 0;
        spine_animation(TEXT_CHECK);
        playEffect(CHECK_SOUND);
        return;
    }
    if (m_pChess->m_bMate) {
        // The turn has not passed yet, so m_cTurn is the side that gave mate.
        m_cResult = m_cTurn == ex_cPlayer1 ? RESULT_WIN : RESULT_LOSE;
        spine_animation(TEXT_CHECKMATE);
        playEffect(CHECKMATE_SOUND);
        return;
    }
    if (m_pChess->m_bStalemate) {
        m_cResult = RESULT_DRAW;
        spine_animation(TEXT_STALEMATE);
        playEffect(STALEMATE_SOUND);
        return;
    }
    if (m_pChess->m_bDrawMaterial || is_repetition()) {
        m_cResult = RESULT_DRAW;
        spine_animation(TEXT_DRAW);
        return;
    }
    turn_change_proc();
}

void GameScene::turn_change_proc()
{
    m_bEffectStopped = false;
    // Under an open popup the screen stays shut: closing the last popup
    // gives back the buttons and the board.
    const bool bPopupOpen = BasePopup::getPopupCount() > 0;
    if (!bPopupOpen)
        m_bBusy = false;
    // Called before the flip, so it receives the side that has just moved.
    init_time_gauge(m_cTurn);
    m_cTurn = static_cast<std::int8_t>(chess::other_color(m_cTurn));

    if (m_cTurn == ex_cPlayer1 || ex_cPlayType == PLAY_TYPE_TWO_PLAYERS) {
        set_menu_enabled(!bPopupOpen);
        set_touch_enabled(!bPopupOpen);
        if (m_pUndoBtn)
            view_undo_btn();
    } else if (ex_cPlayType == PLAY_TYPE_REPLAY) {
        set_menu_enabled(!bPopupOpen);
    }
    set_key_enabled(true);
    // ai_proc only starts a delay; the search is asked for in update_ai_proc when that is over.
    if (ex_cPlayType == PLAY_TYPE_AI && m_cTurn == ex_cPlayer2)
        ai_proc();
}
