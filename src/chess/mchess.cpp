// The rules of MChess: board, moves, legality, game end and whole-side move lists.

#include "chess/mchess.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "chess/board_moves.h"
#include "chess/move_lists.h"
#include "chess/movegen.h"

using namespace chess;
using namespace chess::movegen;

MStone g_pan[kBoardSize][kBoardSize];

namespace {

// Save slots of the rules' own move tests.
constexpr int kMoveTestSlot = 0;
// Differs from the move-test slot, so judging a position leaves the state that try_candidate saved
// intact. result_turn also uses this number to pick its reply list.
constexpr int kGameEndSlot = 1;

// Material points of the draw test by kind; a queen, rook or pawn is enough to mate.
constexpr int kMaterialPoints[kKindCount] = {0, 3, 3, 2, 1, 3};
// The limit holds for each side by itself: one bishop (2) or two knights (1 + 1) stay within it,
// while a bishop with a knight makes 3 and keeps the game going.
constexpr int kMaxDrawPoints = 2;

// Works out the order as indexes first, then moves the entries through a scratch copy, since
// writing them straight into the list would overwrite moves still to be read. count may not exceed
// kMaxListMoves; indexes up to 255 just fit the 8-bit order array.
void sort_by_take(MMove* list, int count)
{
    TakeOrder takeOrder;
    for (int i = 0; i < count; ++i)
        takeOrder.add(i, list[i].m_nTake);
    std::uint8_t order[kMaxListMoves];
    takeOrder.write(order);
    // Has no member initialisers, unlike MMove, so the 256 scratch entries are not filled with
    // defaults on each call.
    struct Packed {
        std::int32_t m_nFromRow, m_nFromCol, m_nToRow, m_nToCol, m_nTake;
    };
    Packed scratch[kMaxListMoves];
    for (int i = 0; i < count; ++i) {
        const MMove& move = list[order[i]];
        scratch[i] = {move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake};
    }
    for (int i = 0; i < count; ++i)
        list[i].set(scratch[i].m_nFromRow, scratch[i].m_nFromCol, scratch[i].m_nToRow, scratch[i].m_nToCol, scratch[i].m_nTake);
}

}  // namespace

MMove::MMove(int fromRow, int fromCol, int toRow, int toCol) { set(fromRow, fromCol, toRow, toCol); }

void MMove::set(int fromRow, int fromCol, int toRow, int toCol)
{
    // Only captures and quiet moves can be told from the landing square. En passant and castling
    // land on empty squares and would read as 12, so those moves need the overload that is given
    // the take code.
    const int take = on_board(toRow, toCol) ? g_pan[toRow][toCol].m_nType : kTakeNone;
    set(fromRow, fromCol, toRow, toCol, take);
}

void MChess::init_ready(int bottomColor, int topColor)
{
    m_nTakenType = kEmpty;
    m_nLastToCol = m_nLastToRow = m_nLastFromCol = m_nLastFromRow = -1;
    m_nTakenCol = m_nTakenRow = -1;
    m_nPassCol = m_nPassRow = -1;
    m_nTopTakes = m_nBottomTakes = 0;
    // Zero means every castling right is still there; follow_passrcast sets flags to 1 as rights
    // are lost.
    for (auto& flag : m_cRcast)
        flag = 0;
    m_nBottomColor = bottomColor;
    m_nTopColor = topColor;
    m_bTake = m_bPassTake = m_bCastle = m_bPromote = 0;
    m_bCheck = m_bMate = m_bStalemate = m_bDrawMaterial = 0;
    m_nCandCount = 0;
    // Has to come after the two colours are stored, because the pieces are placed by them.
    set_pojin();
}

void MChess::set_pojin()
{
    static constexpr int kBackRow[kBoardSize] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
    for (int square = 0; square < kSquareCount; ++square)
        clear_square(squares_of(m_pBoard)[square]);
    const auto place = [this](int backRow, int pawnRow, int color) {
        for (int col = 0; col < kBoardSize; ++col) {
            m_pBoard[backRow][col].set(color + kBackRow[col], color);
            m_pBoard[pawnRow][col].set(color + kPawn, color);
        }
    };
    place(0, 1, m_nTopColor);
    place(kLastRow, kLastRow - 1, m_nBottomColor);
    // Seen from black's side the board's files run h to a, so the kings stand on column 3.
    if (m_nBottomColor == kBlack) {
        // kBackRow puts the queen on column 3 and the king on column 4, so the two are swapped on
        // both back rows.
        for (const int row : {0, kLastRow}) {
            const int color = m_pBoard[row][3].m_nColor;
            m_pBoard[row][3].set(color + kKing, color);
            m_pBoard[row][4].set(color + kQueen, color);
        }
    }
    for (int row = 0; row < kBoardSize; ++row)
        for (int col = 0; col < kBoardSize; ++col)
            m_pan[row][col].set(m_pBoard[row][col].m_nType, m_pBoard[row][col].m_nColor);
}

int MChess::get_color(int row, int col) const { return on_board(row, col) ? m_pan[row][col].m_nColor : kNoColor; }

int MChess::get_type(int row, int col) const { return on_board(row, col) ? m_pan[row][col].m_nType : kEmpty; }

void MChess::do_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, bool bUpdate)
{
    // A malformed move is skipped silently. undo_move makes the same test, so a skipped move is
    // skipped on the way back too.
    if (is_valid(move))
        make_move(pan, move, bUpdate);
}

void MChess::undo_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, int slot)
{
    if (is_valid(move))
        take_back(pan, move, slot);
}

void MChess::update_passrcast(MStone pan[kBoardSize][kBoardSize], const MMove& move)
{
    if (is_valid(move))
        follow_passrcast(pan, move);
}

void MChess::s_passrcast(int slot)
{
    if (is_slot(slot))
        save_passrcast(slot);
}

void MChess::o_passrcast(int slot)
{
    if (is_slot(slot))
        restore_passrcast(slot);
}

void MChess::set_move(int fromRow, int fromCol, int toRow, int toCol)
{
    if (!on_board(fromRow, fromCol) || !on_board(toRow, toCol))
        return;
    // is_move has already played m_curMove on the rules board and updated the rights there, so
    // this only repeats it on the display board, with bUpdate false. The move comes from
    // m_curMove; the arguments just fill the last-move fields. An is_move_check in between would
    // replace m_curMove.
    do_move(m_pan, m_curMove, false);
    m_nLastToCol = toCol;
    m_nLastToRow = toRow;
    m_nLastFromCol = fromCol;
    m_nLastFromRow = fromRow;
    // set_put finds the moved piece through the last-move fields, so they must be filled first.
    set_put(m_curMove);
}

void MChess::set_put(const MMove& move)
{
    // m_nTakenType is not reset here and keeps the last captured type through quiet moves; m_bTake
    // and m_bPassTake tell whether it belongs to this move.
    m_bTake = m_bPassTake = m_bCastle = m_bPromote = 0;
    m_nTakenCol = m_nTakenRow = -1;
    if (!on_board(m_nLastToRow, m_nLastToCol))
        return;
    const MStone& landed = m_pBoard[m_nLastToRow][m_nLastToCol];
    const int mover = landed.m_nColor;
    const bool bottom = mover == m_nBottomColor;
    const int take = move.m_nTake;
    if (take < kTakeNone || take == kTakeEnPassant)
        ++(bottom ? m_nBottomTakes : m_nTopTakes);
    if (take < kTakeNone) {
        m_nTakenType = take;
        m_bTake = 1;
        m_nTakenCol = m_nLastToCol;
        m_nTakenRow = m_nLastToRow;
    } else if (take == kTakeCastle) {
        m_bCastle = 1;
    } else if (take == kTakeEnPassant) {
        m_nTakenType = mover == kWhite ? kBlack + kPawn : kWhite + kPawn;
        m_bPassTake = 1;
        m_nTakenCol = m_nLastToCol;
        // The captured pawn is one row behind the landing square as the mover sees it: a bottom
        // pawn landing on row 2 took the pawn on row 3, and a top pawn landing on row 5 took the
        // one on row 4.
        m_nTakenRow = bottom ? m_nLastToRow + 1 : m_nLastToRow - 1;
    }
    if (is_piece(landed.m_nType) && kind_of(landed.m_nType) == kPawn && is_back_row(m_nLastToRow))
        m_bPromote = 1;
    // On a promotion this judges the position with the pawn still on the back row; after_promotion
    // judges it again once the new piece stands there.
    set_result();
}

void MChess::after_promotion(int kind)
{
    if (kind < kQueen || kind > kKnight || !on_board(m_nLastToRow, m_nLastToCol))
        return;
    MStone& pawn = m_pBoard[m_nLastToRow][m_nLastToCol];
    // A repeated call ends here, since the piece on the square is no longer a pawn.
    if (!is_piece(pawn.m_nType) || kind_of(pawn.m_nType) != kPawn)
        return;
    // Written straight to the board without note_move: the square keeps its owner, so the side
    // bits stay right.
    pawn.set(pawn.m_nColor + kind, pawn.m_nColor);
    m_pan[m_nLastToRow][m_nLastToCol].set(pawn.m_nType, pawn.m_nColor);
    set_result();
}

int MChess::find_move(MMove* list, int start, int row, int col)
{
    if (list == nullptr || start < 0 || !on_board(row, col))
        return start;
    int count = start;
    auto append = [&](int to, int take) {
        list[count++].set(row, col, row_of(to), col_of(to), take);
        return false;
    };
    visit_candidates(*this, squares_of(m_pBoard), square_at(row, col), append);
    return count;
}

int MChess::find_all_move(int* rows, int* cols, int row, int col, int* special, int maxSpecial)
{
    // An off-board square gives a count of 0, which also drops the candidates of the previous
    // call.
    m_nCandCount = find_move(m_candMove, 0, row, col);
    int specialCount = 0;
    for (int j = 0; j < m_nCandCount; ++j) {
        const MMove& move = m_candMove[j];
        if (rows != nullptr)
            rows[j] = move.m_nToRow;
        if (cols != nullptr)
            cols[j] = move.m_nToCol;
        const bool isSpecial = move.m_nTake == kTakeEnPassant || move.m_nTake == kTakeCastle;
        // special holds positions in the candidate list, not squares: if candidate 4 is castling,
        // 4 is written. Entries beyond maxSpecial are left out, yet the returned count still
        // covers every candidate.
        if (isSpecial && special != nullptr && specialCount < maxSpecial)
            special[specialCount++] = j;
    }
    return m_nCandCount;
}

const MMove* MChess::find_candidate(int fromRow, int fromCol, int toRow, int toCol) const
{
    // The pointer returned leads into m_candMove, so the next find_all_move overwrites what it
    // points to.
    for (int j = 0; j < m_nCandCount; ++j) {
        const MMove& move = m_candMove[j];
        if (move.m_nToRow == toRow && move.m_nToCol == toCol && move.m_nFromRow == fromRow && move.m_nFromCol == fromCol)
            return &move;
    }
    return nullptr;
}

bool MChess::try_candidate(int fromRow, int fromCol, int toRow, int toCol)
{
    const MMove* candidate = find_candidate(fromRow, fromCol, toRow, toCol);
    if (candidate == nullptr)
        return false;
    // Read before the move is made, because the starting square is empty afterwards.
    const int mover = m_pBoard[fromRow][fromCol].m_nColor;
    m_curMove.set(*candidate);
    s_passrcast(kMoveTestSlot);
    do_move(m_pBoard, m_curMove, true);
    // is_check asks whether the given colour attacks the other king, so passing the opponent tests
    // the mover's own king. On success slot 0 keeps the earlier rights, which is_move_check needs
    // for its undo.
    if (is_check(other_color(mover))) {
        undo_move(m_pBoard, m_curMove, kMoveTestSlot);
        return false;
    }
    return true;
}

bool MChess::is_move_check(int fromRow, int fromCol, int toRow, int toCol)
{
    if (!try_candidate(fromRow, fromCol, toRow, toCol))
        return false;
    undo_move(m_pBoard, m_curMove, kMoveTestSlot);
    return true;
}

bool MChess::is_move(int fromRow, int fromCol, int toRow, int toCol)
{
    return try_candidate(fromRow, fromCol, toRow, toCol);
}

void MChess::sync_side_squares()
{
    for (int square = 0; square < kSquareCount; ++square)
        note_square(square);
}

int MChess::find_king(int color)
{
    const int side = side_index(color);
    const MStone* board = squares_of(m_pBoard);
    const int seen = m_nKingSquare[side];
    // The remembered square can be out of date, for instance after set_pojin rewrites the board,
    // so it counts only while the king still stands there. Otherwise the whole board is scanned
    // and the result remembered.
    if (is_square(seen) && board[seen].m_nType == color + kKing)
        return seen;
    for (int square = 0; square < kSquareCount; ++square) {
        if (board[square].m_nType == color + kKing) {
            m_nKingSquare[side] = square;
            return square;
        }
    }
    return -1;
}

// Looks outwards from the king instead of scanning every attacker: with one
// king per side both give the same answer.
bool MChess::is_check(int color)
{
    if (!is_side(color))
        return false;
    const int king = find_king(other_color(color));
    // A board without that king gives false, not an error.
    return king >= 0 && square_attacked(squares_of(m_pBoard), king, color, m_nBottomColor);
}

int MChess::result_turn(int color)
{
    if (!is_side(color))
        return kResultPlaying;
    const int opponent = other_color(color);
    const bool check = is_check(color);
    MMove* replies = m_plyMove[kGameEndSlot];
    const int count = m_nPlyCount[kGameEndSlot] = find_allmove(replies, 0, opponent);
    // One save serves the whole loop: each undo copies the slot back without using it up, and
    // every reply starts from the same state.
    s_passrcast(kGameEndSlot);
    for (int i = 0; i < count; ++i) {
        // A reply is legal when no answer to it captures the king, that is when
        // the mover then does not attack the king.
        do_move(m_pBoard, replies[i], true);
        const bool legal = !is_check(color);
        undo_move(m_pBoard, replies[i], kGameEndSlot);
        // A single legal reply settles the answer, so the remaining ones are not tried.
        if (legal)
            return check ? kResultCheck : kResultPlaying;
    }
    // No reply leaves the king out of attack, so only the check found at the start separates mate
    // from stalemate. An empty reply list ends here as well.
    return check ? kResultMate : kResultStalemate;
}

void MChess::set_result()
{
    m_bCheck = m_bMate = m_bStalemate = m_bDrawMaterial = 0;
    if (!on_board(m_nLastToRow, m_nLastToCol))
        return;
    const int mover = m_pBoard[m_nLastToRow][m_nLastToCol].m_nColor;
    if (!is_side(mover))
        return;
    switch (result_turn(mover)) {
    // Check leaves the switch and goes on to the material count, so m_bCheck and m_bDrawMaterial
    // can both be set; mate and stalemate return before it.
    case kResultCheck:
        m_bCheck = 1;
        break;
    case kResultMate:
        m_bMate = 1;
        return;
    case kResultStalemate:
        m_bStalemate = 1;
        return;
    default:
        break;
    }
    int points[2] = {0, 0};
    for (int square = 0; square < kSquareCount; ++square) {
        const MStone& stone = squares_of(m_pBoard)[square];
        if (is_piece(stone.m_nType))
            points[stone.m_nColor == kWhite ? 0 : 1] += kMaterialPoints[kind_of(stone.m_nType)];
    }
    if (points[0] <= kMaxDrawPoints && points[1] <= kMaxDrawPoints)
        m_bDrawMaterial = 1;
}

int MChess::find_allmove(MMove* list, int start, int color)
{
    if (list == nullptr || start < 0 || !is_side(color))
        return start;
    // Code such as set_pojin writes squares directly without updating the side bits, so they are
    // rebuilt from the board before the moves are listed.
    sync_side_squares();
    const int count = append_moves(list, start, color, [](int, int, int, int) {});
    // The sort starts at index 0, so entries the caller had before start may move as well.
    sort_by_take(list, count);
    return count;
}
