#include "chess/mchess.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "chess/movegen.h"

using namespace chess;
using namespace chess::movegen;

MStone g_pan[kBoardSize][kBoardSize];

namespace {

// Save slots and move lists of the rules and of the search.
constexpr int kMoveTestSlot = 0;
constexpr int kGameEndSlot = 1;
constexpr int kRootSlot = 7;
constexpr int kFirstSearchPly = 6;

// Search bounds and the sentinel a level returns on a cut-off or a king capture.
constexpr int kInfinity = 99999;
constexpr int kSentinelBase = 99992;
constexpr int kCheckBonus = 30;
constexpr int kNearBestWindow = 10;
constexpr int kStalemateSkipTakes = 14;
constexpr int kDeepEndgameTakes = 12;
constexpr int kDeeperTakes = 8;
constexpr int kDeepestLevel = 4;
constexpr int kDeepEndgameHorizon = 1;

// Evaluation terms.
constexpr int kQuietPenalty = 15;
constexpr int kPawnStep = 5;
constexpr int kPawnCentreCapture = 10;
constexpr int kPromotionRowBonus = 610;
constexpr int kMinorCentreBonus = 5;
constexpr int kKnightForwardBonus = 5;
constexpr int kKingOpeningTakes = 8;
constexpr int kKingEndgameTakes = 24;
constexpr int kKingLeavesBackRowPenalty = 15;
constexpr int kKingCentreStep = 10;
constexpr int kLeafWinningCaptureBonus = 200;
constexpr int kLeafEvenCaptureBonus = 10;
constexpr int kDoubleStepBonus[kBoardSize] = {3, 3, 5, 10, 10, 5, 3, 3};

// Material points of the draw test by kind; a queen, rook or pawn is enough to mate.
constexpr int kMaterialPoints[kKindCount] = {0, 3, 3, 2, 1, 3};
constexpr int kMaxDrawPoints = 2;

// A change of a row or column from a to b that heads for the middle of the board.
constexpr bool toward_centre(int from, int to) { return (from <= 2 && to > from) || to == 3 || to == 4 || (from >= 5 && to < from); }

constexpr bool in_range(int value, int low, int high) { return value >= low && value <= high; }

// Rows and columns 2-5, where a bishop or knight from outside earns a bonus.
constexpr std::uint64_t kCentreSquares = [] {
    std::uint64_t squares = 0;
    for (int row = 2; row <= 5; ++row)
        for (int col = 2; col <= 5; ++col)
            squares |= std::uint64_t{1} << square_at(row, col);
    return squares;
}();

// The positional terms of a move of the piece of type from (fromRow, fromCol)
// to (toRow, toCol), in favour of the mover; rooks and queens have none.
inline int positional_gain(const MChess& chess, int type, int fromRow, int fromCol, int toRow, int toCol)
{
    const bool top = color_of_type(type) == chess.m_nTopColor;
    switch (kind_of(type)) {
    case kPawn: {
        int gain = 0;
        const int forward = top ? toRow - fromRow : fromRow - toRow;
        if (forward > 0) {
            gain += kPawnStep;
            if (forward > 1)
                gain += kDoubleStepBonus[toCol];
        }
        if (fromCol != toCol)
            gain += toward_centre(fromCol, toCol) ? kPawnCentreCapture : -kPawnCentreCapture;
        if (is_back_row(toRow))
            gain += kPromotionRowBonus;
        return gain;
    }
    case kKnight:
    case kBishop: {
        int gain = 0;
        if (in_range(toRow, 2, 5) && in_range(toCol, 2, 5) && !in_range(fromRow, 2, 5) && !in_range(fromCol, 2, 5))
            gain += kMinorCentreBonus;
        if (kind_of(type) == kKnight && in_range(toRow, 1, kLastRow) && in_range(toCol, 1, kLastCol)
            && (top ? toRow > fromRow : toRow < fromRow))
            gain += kKnightForwardBonus;
        return gain;
    }
    case kKing: {
        const int takes = chess.m_nTopTakes + chess.m_nBottomTakes;
        if (takes <= kKingOpeningTakes)
            return in_range(toRow, 1, kLastRow - 1) ? -kKingLeavesBackRowPenalty : 0;
        if (takes < kKingEndgameTakes)
            return 0;
        int gain = 0;
        if (fromCol != toCol)
            gain += toward_centre(fromCol, toCol) ? kKingCentreStep : -kKingCentreStep;
        if (fromRow != toRow)
            gain += toward_centre(fromRow, toRow) ? kKingCentreStep : -kKingCentreStep;
        return gain;
    }
    default:
        return 0;
    }
}

// Every move that does not take a dearer or equal piece pays for it.
constexpr int value_penalty(int type, int take) { return kPieceValue[type] > kPieceValue[take] ? -kQuietPenalty : 0; }

// At a leaf level a capture of a queen, rook, bishop or knight scores a small
// bonus instead of the captured piece's value: more when a cheaper piece takes.
constexpr int leaf_capture_bonus(int type, int take)
{
    const int kind = kind_of(take);
    if (take >= kEmpty || kind < kQueen || kind > kKnight)
        return 0;
    return kPieceValue[type] < kPieceValue[take] ? kLeafWinningCaptureBonus : kLeafEvenCaptureBonus;
}

// What the piece type and the take code alone add at a leaf level.
constexpr auto kLeafBaseGain = [] {
    std::array<std::array<int, kTakeCodeCount>, kEmpty> table{};
    for (int type = 0; type < kEmpty; ++type)
        for (int take = 0; take < kTakeCodeCount; ++take)
            table[type][take] = value_penalty(type, take) + leaf_capture_bonus(type, take);
    return table;
}();

// Positional score of the piece of type moving from (fromRow, fromCol) to
// (toRow, toCol) with take code take, from black's side.
int move_score(const MChess& chess, int type, int fromRow, int fromCol, int toRow, int toCol, int take)
{
    const int gain = value_penalty(type, take) + positional_gain(chess, type, fromRow, fromCol, toRow, toCol);
    return color_of_type(type) == kBlack ? gain : -gain;
}

// Bounds of what one move adds at a leaf level, positional score and capture
// bonus together, for the mover. The least: a king stepping off its back row
// (15 + 15 against, or late in the game 15 + 10 + 10). The most: a pawn
// taking a queen, rook, bishop or knight toward the centre (5 + 10 + 200), or
// doing so on the last row (+ 610).
constexpr int kLeafLeastGain = -35;
constexpr int kLeafMostGain = 215;
constexpr int kLeafMostGainPromoting = 825;
// Without a capture of a queen, rook, bishop or knight by a cheaper piece, the
// most is a knight taking a knight forward into the centre (10 + 5 + 5).
constexpr int kLeafMostGainWithoutBonus = 20;

// Collects the indexes of a move list with their take codes and gives them
// back in the order of a stable sort by take code. Quiet moves are most of a
// list and already in order, so only the others are sorted, by insertion.
// Codes outside 0-14 sort as castling.
class TakeOrder {
public:
    void add(int index, int take)
    {
        if (static_cast<unsigned>(take) >= kTakeCodeCount)
            take = kTakeCastle;
        if (take == kTakeNone) {
            m_nQuiet[m_nQuietCount++] = static_cast<std::uint8_t>(index);
            return;
        }
        int at = m_nOtherCount++;
        for (; at > 0 && m_nOtherTake[at - 1] > take; --at) {
            m_nOther[at] = m_nOther[at - 1];
            m_nOtherTake[at] = m_nOtherTake[at - 1];
        }
        m_nOther[at] = static_cast<std::uint8_t>(index);
        m_nOtherTake[at] = static_cast<std::uint8_t>(take);
    }

    void write(std::uint8_t* order) const
    {
        int captures = 0;
        while (captures < m_nOtherCount && m_nOtherTake[captures] < kTakeNone)
            ++captures;
        std::copy(m_nOther, m_nOther + captures, order);
        std::copy(m_nQuiet, m_nQuiet + m_nQuietCount, order + captures);
        std::copy(m_nOther + captures, m_nOther + m_nOtherCount, order + captures + m_nQuietCount);
    }

private:
    std::uint8_t m_nQuiet[kMaxListMoves];
    std::uint8_t m_nOther[kMaxListMoves];
    std::uint8_t m_nOtherTake[kMaxListMoves];
    int m_nQuietCount = 0;
    int m_nOtherCount = 0;
};

void sort_by_take(MMove* list, int count)
{
    TakeOrder takeOrder;
    for (int i = 0; i < count; ++i)
        takeOrder.add(i, list[i].m_nTake);
    std::uint8_t order[kMaxListMoves];
    takeOrder.write(order);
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

#ifndef NDEBUG
bool board_consistent(MStone pan[kBoardSize][kBoardSize])
{
    const MStone* board = squares_of(pan);
    for (int square = 0; square < kSquareCount; ++square)
        if (board[square].m_nColor != color_of_type(board[square].m_nType))
            return false;
    return true;
}
#endif

}  // namespace

MMove::MMove(int fromRow, int fromCol, int toRow, int toCol) { set(fromRow, fromCol, toRow, toCol); }

void MMove::set(int fromRow, int fromCol, int toRow, int toCol)
{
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
    for (auto& flag : m_cRcast)
        flag = 0;
    m_nBottomColor = bottomColor;
    m_nTopColor = topColor;
    m_bTake = m_bPassTake = m_bCastle = m_bPromote = 0;
    m_bCheck = m_bMate = m_bStalemate = m_bDrawMaterial = 0;
    m_nCandCount = 0;
    set_pojin();
}

void MChess::set_pojin()
{
    static constexpr int kBackRow[kBoardSize] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
    for (auto& row : g_pan)
        for (MStone& stone : row)
            clear_square(stone);
    const auto place = [](int backRow, int pawnRow, int color) {
        for (int col = 0; col < kBoardSize; ++col) {
            g_pan[backRow][col].set(color + kBackRow[col], color);
            g_pan[pawnRow][col].set(color + kPawn, color);
        }
    };
    place(0, 1, m_nTopColor);
    place(kLastRow, kLastRow - 1, m_nBottomColor);
    // Seen from black's side the board's files run h to a, so the kings stand on column 3.
    if (m_nBottomColor == kBlack) {
        for (const int row : {0, kLastRow}) {
            const int color = g_pan[row][3].m_nColor;
            g_pan[row][3].set(color + kKing, color);
            g_pan[row][4].set(color + kQueen, color);
        }
    }
    for (int row = 0; row < kBoardSize; ++row)
        for (int col = 0; col < kBoardSize; ++col)
            m_pan[row][col].set(g_pan[row][col].m_nType, g_pan[row][col].m_nColor);
}

int MChess::get_color(int row, int col) const { return on_board(row, col) ? m_pan[row][col].m_nColor : kNoColor; }

int MChess::get_type(int row, int col) const { return on_board(row, col) ? m_pan[row][col].m_nType : kEmpty; }

void MChess::do_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, bool bUpdate)
{
    if (is_valid(move))
        make_move(pan, move, bUpdate);
}

void MChess::make_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, bool bUpdate)
{
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    move_stone(pan[move.m_nToRow][toCol], pan[fromRow][move.m_nFromCol]);
    if (move.m_nTake == kTakeCastle) {
        // Whatever stands on the corner goes with the king: the flags vouch for the rook.
        if (toCol > move.m_nFromCol)
            move_stone(pan[fromRow][toCol - 1], pan[fromRow][kLastCol]);
        else
            move_stone(pan[fromRow][toCol + 1], pan[fromRow][0]);
    } else if (move.m_nTake == kTakeEnPassant) {
        clear_square(pan[fromRow][toCol]);
    }
    note_move(pan, move, false);
    if (bUpdate)
        follow_passrcast(pan, move);
}

void MChess::undo_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, int slot)
{
    if (is_valid(move))
        take_back(pan, move, slot);
}

void MChess::take_back(MStone pan[kBoardSize][kBoardSize], const MMove& move, int slot)
{
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    MStone& from = pan[fromRow][move.m_nFromCol];
    MStone& to = pan[move.m_nToRow][toCol];
    assert(is_piece(to.m_nType) && "undo_move needs the position right after the move");
    from.set(to.m_nType, to.m_nColor);
    switch (move.m_nTake) {
    case kTakeCastle:
        clear_square(to);
        if (toCol > move.m_nFromCol)
            move_stone(pan[fromRow][kLastCol], pan[fromRow][toCol - 1]);
        else
            move_stone(pan[fromRow][0], pan[fromRow][toCol + 1]);
        break;
    case kTakeEnPassant:
        clear_square(to);
        if (from.m_nColor == kWhite)
            pan[fromRow][toCol].set(kBlack + kPawn, kBlack);
        else
            pan[fromRow][toCol].set(kWhite + kPawn, kWhite);
        break;
    default:
        to.set(move.m_nTake, color_of_type(move.m_nTake));
        break;
    }
    note_move(pan, move, true);
    assert(board_consistent(pan));
    o_passrcast(slot);
}

void MChess::update_passrcast(MStone pan[kBoardSize][kBoardSize], const MMove& move)
{
    if (is_valid(move))
        follow_passrcast(pan, move);
}

void MChess::follow_passrcast(MStone pan[kBoardSize][kBoardSize], const MMove& move)
{
    if (m_nPassCol != -1)
        m_nPassCol = m_nPassRow = -1;
    const int fromRow = move.m_nFromRow;
    const int toRow = move.m_nToRow;
    const int moved = pan[toRow][move.m_nToCol].m_nType;
    // The rook flags look only at corner squares, on either side's back row.
    const auto corner_left = [this](int flags, int row, int col) {
        if (m_cRcast[flags + kKingFlag] || !is_back_row(row))
            return;
        if (col == 0)
            m_cRcast[flags + kRookCol0Flag] = 1;
        else if (col == kLastCol)
            m_cRcast[flags + kRookCol7Flag] = 1;
    };
    const int moverFlags = flags_of(color_of_type(moved));
    switch (is_piece(moved) ? kind_of(moved) : kEmpty) {
    case kPawn:
        if (fromRow - toRow == -2 || fromRow - toRow == 2) {
            m_nPassRow = (fromRow + toRow) / 2;
            m_nPassCol = move.m_nFromCol;
        }
        break;
    case kKing:
        if (!m_cRcast[moverFlags + kKingFlag])
            m_cRcast[moverFlags + kKingFlag] = m_cRcast[moverFlags + kRookCol0Flag] = m_cRcast[moverFlags + kRookCol7Flag] = 1;
        break;
    case kRook:
        corner_left(moverFlags, fromRow, move.m_nFromCol);
        break;
    default:
        break;
    }
    if (move.m_nTake == kWhite + kRook || move.m_nTake == kBlack + kRook)
        corner_left(flags_of(color_of_type(move.m_nTake)), toRow, move.m_nToCol);
    for (const int flags : {kWhiteFlags, kBlackFlags})
        if (m_cRcast[flags + kRookCol0Flag] && m_cRcast[flags + kRookCol7Flag])
            m_cRcast[flags + kKingFlag] = 1;
}

void MChess::s_passrcast(int slot)
{
    if (!is_slot(slot))
        return;
    m_nSavePassCol[slot] = m_nPassCol;
    m_nSavePassRow[slot] = m_nPassRow;
    for (int flag = 0; flag < kCastleFlagCount; ++flag)
        m_cSaveRcast[flag][slot] = m_cRcast[flag];
}

void MChess::o_passrcast(int slot)
{
    if (!is_slot(slot))
        return;
    m_nPassCol = m_nSavePassCol[slot];
    m_nPassRow = m_nSavePassRow[slot];
    for (int flag = 0; flag < kCastleFlagCount; ++flag)
        m_cRcast[flag] = m_cSaveRcast[flag][slot];
}

void MChess::set_move(int fromRow, int fromCol, int toRow, int toCol)
{
    if (!on_board(fromRow, fromCol) || !on_board(toRow, toCol))
        return;
    do_move(m_pan, m_curMove, false);
    m_nLastToCol = toCol;
    m_nLastToRow = toRow;
    m_nLastFromCol = fromCol;
    m_nLastFromRow = fromRow;
    set_put(m_curMove);
}

void MChess::set_put(const MMove& move)
{
    m_bTake = m_bPassTake = m_bCastle = m_bPromote = 0;
    m_nTakenCol = m_nTakenRow = -1;
    if (!on_board(m_nLastToRow, m_nLastToCol))
        return;
    const MStone& landed = g_pan[m_nLastToRow][m_nLastToCol];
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
        m_nTakenRow = bottom ? m_nLastToRow + 1 : m_nLastToRow - 1;
    }
    if (is_piece(landed.m_nType) && kind_of(landed.m_nType) == kPawn && is_back_row(m_nLastToRow))
        m_bPromote = 1;
    set_result();
}

void MChess::after_promotion(int kind)
{
    if (kind < kQueen || kind > kKnight || !on_board(m_nLastToRow, m_nLastToCol))
        return;
    MStone& pawn = g_pan[m_nLastToRow][m_nLastToCol];
    if (!is_piece(pawn.m_nType) || kind_of(pawn.m_nType) != kPawn)
        return;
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
    visit_candidates(*this, squares_of(g_pan), square_at(row, col), append);
    return count;
}

int MChess::find_all_move(int* rows, int* cols, int row, int col, int* special, int maxSpecial)
{
    m_nCandCount = find_move(m_candMove, 0, row, col);
    int specialCount = 0;
    for (int j = 0; j < m_nCandCount; ++j) {
        const MMove& move = m_candMove[j];
        if (rows != nullptr)
            rows[j] = move.m_nToRow;
        if (cols != nullptr)
            cols[j] = move.m_nToCol;
        const bool isSpecial = move.m_nTake == kTakeEnPassant || move.m_nTake == kTakeCastle;
        if (isSpecial && special != nullptr && specialCount < maxSpecial)
            special[specialCount++] = j;
    }
    return m_nCandCount;
}

const MMove* MChess::find_candidate(int fromRow, int fromCol, int toRow, int toCol) const
{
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
    const int mover = g_pan[fromRow][fromCol].m_nColor;
    m_curMove.set(*candidate);
    s_passrcast(kMoveTestSlot);
    do_move(g_pan, m_curMove, true);
    if (is_check(other_color(mover))) {
        undo_move(g_pan, m_curMove, kMoveTestSlot);
        return false;
    }
    return true;
}

bool MChess::is_move_check(int fromRow, int fromCol, int toRow, int toCol)
{
    if (!try_candidate(fromRow, fromCol, toRow, toCol))
        return false;
    undo_move(g_pan, m_curMove, kMoveTestSlot);
    return true;
}

bool MChess::is_move(int fromRow, int fromCol, int toRow, int toCol)
{
    return try_candidate(fromRow, fromCol, toRow, toCol);
}

void MChess::note_square(int square)
{
    const MStone& stone = squares_of(g_pan)[square];
    const std::uint64_t bit = std::uint64_t{1} << square;
    m_nSideSquares[0] &= ~bit;
    m_nSideSquares[1] &= ~bit;
    if (!is_side(stone.m_nColor))
        return;
    m_nSideSquares[side_index(stone.m_nColor)] |= bit;
    if (stone.m_nType == stone.m_nColor + kKing)
        m_nKingSquare[side_index(stone.m_nColor)] = square;
}

void MChess::note_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, bool bUndone)
{
    if (pan != g_pan)
        return;
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    const int from = square_at(fromRow, move.m_nFromCol);
    const int to = square_at(move.m_nToRow, toCol);
    const MStone& piece = squares_of(g_pan)[bUndone ? from : to];
    if (!is_side(piece.m_nColor)) {
        note_square(from);
        note_square(to);
        return;
    }
    // The moving piece swaps its two squares whichever way it goes.
    const int side = side_index(piece.m_nColor);
    m_nSideSquares[side] ^= (std::uint64_t{1} << from) | (std::uint64_t{1} << to);
    if (piece.m_nType == piece.m_nColor + kKing)
        m_nKingSquare[side] = bUndone ? from : to;
    if (move.m_nTake < kTakeNone) {
        note_square(to);
    } else if (move.m_nTake == kTakeCastle) {
        note_square(square_at(fromRow, toCol > move.m_nFromCol ? kLastCol : 0));
        note_square(square_at(fromRow, toCol > move.m_nFromCol ? toCol - 1 : toCol + 1));
    } else if (move.m_nTake == kTakeEnPassant) {
        note_square(square_at(fromRow, toCol));
    }
}

void MChess::sync_side_squares()
{
    for (int square = 0; square < kSquareCount; ++square)
        note_square(square);
}

template <class Each>
bool MChess::for_each_piece(int color, Each&& each) const
{
    for (std::uint64_t pieces = m_nSideSquares[side_index(color)]; pieces != 0; pieces &= pieces - 1)
        if (each(std::countr_zero(pieces)))
            return true;
    return false;
}

bool MChess::king_in_reach(int color)
{
    const int king = find_king(other_color(color));
    if (king < 0)
        return false;
    const MStone* board = squares_of(g_pan);
    if (step_attacked(board, king, color, m_nBottomColor))
        return true;
    const std::uint64_t attackers = m_nSideSquares[side_index(color)];
    const std::uint64_t occupied = attackers | m_nSideSquares[side_index(other_color(color))];
    for (int direction = 0; direction < 8; ++direction) {
        const std::uint64_t blockers = kRayMasks[king][direction] & occupied;
        if ((blockers & attackers) == 0)
            continue;
        const int first = kRayGrows[direction] ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        const int type = board[first].m_nType;
        if (type == line_slider(color, direction) || type == color + kQueen)
            return true;
    }
    return false;
}

int MChess::find_king(int color)
{
    const int side = side_index(color);
    const MStone* board = squares_of(g_pan);
    const int seen = m_nKingSquare[side];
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
    return king >= 0 && square_attacked(squares_of(g_pan), king, color, m_nBottomColor);
}

int MChess::result_turn(int color)
{
    if (!is_side(color))
        return kResultPlaying;
    const int opponent = other_color(color);
    const bool check = is_check(color);
    MMove* replies = m_plyMove[kGameEndSlot];
    const int count = m_nPlyCount[kGameEndSlot] = find_allmove(replies, 0, opponent);
    s_passrcast(kGameEndSlot);
    for (int i = 0; i < count; ++i) {
        // A reply is legal when no answer to it captures the king, that is when
        // the mover then does not attack the king.
        do_move(g_pan, replies[i], true);
        const bool legal = !is_check(color);
        undo_move(g_pan, replies[i], kGameEndSlot);
        if (legal)
            return check ? kResultCheck : kResultPlaying;
    }
    return check ? kResultMate : kResultStalemate;
}

void MChess::set_result()
{
    m_bCheck = m_bMate = m_bStalemate = m_bDrawMaterial = 0;
    if (!on_board(m_nLastToRow, m_nLastToCol))
        return;
    const int mover = g_pan[m_nLastToRow][m_nLastToCol].m_nColor;
    if (!is_side(mover))
        return;
    switch (result_turn(mover)) {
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
    for (const auto& row : g_pan)
        for (const MStone& stone : row)
            if (is_piece(stone.m_nType))
                points[stone.m_nColor == kWhite ? 0 : 1] += kMaterialPoints[kind_of(stone.m_nType)];
    if (points[0] <= kMaxDrawPoints && points[1] <= kMaxDrawPoints)
        m_bDrawMaterial = 1;
}

int MChess::find_allmove(MMove* list, int start, int color)
{
    if (list == nullptr || start < 0 || !is_side(color))
        return start;
    sync_side_squares();
    const int count = append_moves(list, start, color, [](int, int) {});
    sort_by_take(list, count);
    return count;
}

template <class Note>
int MChess::append_moves(MMove* list, int start, int color, Note&& note)
{
    const MStone* board = squares_of(g_pan);
    int count = start;
    for_each_piece(color, [&](int square) {
        // Never reached by the material of a real game; keeps the list in bounds.
        if (count > kMaxListMoves - kMaxPieceMoves)
            return true;
        const int row = row_of(square);
        const int col = col_of(square);
        auto append = [&](int to, int take) {
            note(count, take);
            list[count++].set(row, col, row_of(to), col_of(to), take);
            return false;
        };
        visit_candidates(*this, board, square, append);
        return false;
    });
    return count;
}

int MChess::evaluate(const MMove& move)
{
    if (!is_valid(move) || !is_piece(g_pan[move.m_nToRow][move.m_nToCol].m_nType))
        return 0;
    return made_move_score(move);
}

int MChess::made_move_score(const MMove& move) const
{
    const int type = g_pan[move.m_nToRow][move.m_nToCol].m_nType;
    return move_score(*this, type, move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake);
}

int MChess::get_max(int ply, int alpha, int beta, int score)
{
    sync_side_squares();
    return search_ply<true>(ply, alpha, beta, score);
}

int MChess::get_min(int ply, int alpha, int beta, int score)
{
    sync_side_squares();
    return search_ply<false>(ply, alpha, beta, score);
}

template <bool kBlackToMove>
int MChess::search_ply(int ply, int alpha, int beta, int score)
{
    constexpr int kMover = kBlackToMove ? kBlack : kWhite;
    constexpr int kEnemyKing = other_color(kMover) + kKing;
    constexpr int kSign = kBlackToMove ? 1 : -1;
    if (!is_slot(ply))
        return score;
    if (ply <= m_nLeafPly || ply == 0)
        return leaf_ply<kBlackToMove>(ply, alpha, beta, score);
    // The list stays in generation order and is walked through an index in
    // take-code order: the order of the sorted list without moving the moves.
    MMove* moves = m_plyMove[ply];
    TakeOrder takeOrder;
    const int count = m_nPlyCount[ply] =
        append_moves(moves, 0, kMover, [&takeOrder](int index, int take) { takeOrder.add(index, take); });
    s_passrcast(ply);
    if (count == 0)
        return score;
    std::uint8_t order[kMaxListMoves];
    takeOrder.write(order);
    const int sentinel = kSign * (kSentinelBase + ply);
    if (moves[order[0]].m_nTake == kEnemyKing)
        return sentinel;
    for (int i = 0; i < count; ++i) {
        const MMove& move = moves[order[i]];
        make_move(g_pan, move, true);
        const int child = score + kSign * kPieceValue[move.m_nTake] + made_move_score(move);
        const int value = search_ply<!kBlackToMove>(ply - 1, alpha, beta, child);
        take_back(g_pan, move, ply);
        if constexpr (kBlackToMove) {
            if (value >= beta)
                return sentinel;
            alpha = std::max(alpha, value);
        } else {
            if (value <= alpha)
                return sentinel;
            beta = std::min(beta, value);
        }
    }
    return kBlackToMove ? alpha : beta;
}

bool MChess::has_candidate(int color)
{
    const MStone* board = squares_of(g_pan);
    auto found = [](int, int) { return true; };
    return for_each_piece(color, [&](int square) { return visit_candidates(*this, board, square, found); });
}

bool MChess::gains_at_most(int color, int gain) const
{
    if (gain >= kLeafMostGainPromoting)
        return true;
    const int row = color == m_nBottomColor ? 1 : kLastRow - 1;
    for (int col = 0; col < kBoardSize; ++col)
        if (g_pan[row][col].m_nType == color + kPawn)
            return false;
    if (gain >= kLeafMostGain)
        return true;
    return gain >= kLeafMostGainWithoutBonus && !cheaper_piece_attacks(color);
}

bool MChess::cheaper_piece_attacks(int color) const
{
    const MStone* board = squares_of(g_pan);
    const int bottom = m_nBottomColor;
    return for_each_piece(other_color(color), [&](int square) {
        const int kind = kind_of(board[square].m_nType);
        if (kind == kKing || kind == kPawn)
            return false;
        return cheaper_attacker(board, square, color, bottom, kPieceValue[board[square].m_nType]);
    });
}

// A leaf level's value does not depend on the order of its moves: a king
// capture and a cut-off return the same sentinel, and otherwise the best
// score wins. So the moves are scored as they are generated, without making
// them on the board or sorting them; and when every move must cut off, or
// none can reach the bound, the answer is known without scoring any.
template <bool kBlackToMove>
int MChess::leaf_ply(int ply, int alpha, int beta, int score)
{
    constexpr int kMover = kBlackToMove ? kBlack : kWhite;
    constexpr int kSign = kBlackToMove ? 1 : -1;
    const int sentinel = kSign * (kSentinelBase + ply);
    const int worst = score + kSign * kLeafLeastGain;
    if (kBlackToMove ? worst >= beta : worst <= alpha)
        return has_candidate(kMover) ? sentinel : score;
    const int roomToBound = kBlackToMove ? alpha - score : score - beta;
    if (alpha < beta && gains_at_most(kMover, roomToBound)) {
        if (!has_candidate(kMover))
            return score;
        return king_in_reach(kMover) ? sentinel : (kBlackToMove ? alpha : beta);
    }
    return scored_leaf_ply<kBlackToMove>(ply, alpha, beta, score);
}

template <bool kBlackToMove>
int MChess::scored_leaf_ply(int ply, int alpha, int beta, int score)
{
    constexpr int kMover = kBlackToMove ? kBlack : kWhite;
    constexpr int kEnemyKing = other_color(kMover) + kKing;
    constexpr int kSign = kBlackToMove ? 1 : -1;
    constexpr int kNoGain = -kInfinity;
    const MStone* board = squares_of(g_pan);
    // Gains are seen from the mover's side: a move cuts off when its gain reaches cutGain.
    const int cutGain = kBlackToMove ? beta - score : score - alpha;
    const std::uint64_t occupied = m_nSideSquares[0] | m_nSideSquares[1];
    int bestGain = kNoGain;
    bool anyMove = false;
    const bool cut = for_each_piece(kMover, [&](int square) {
        const int type = board[square].m_nType;
        const auto& base = kLeafBaseGain[type];
        const auto reaches_cut = [&](int gain) {
            bestGain = std::max(bestGain, gain);
            return gain >= cutGain;
        };
        const int kind = kind_of(type);
        const int row = row_of(square);
        const int col = col_of(square);
        if (kind == kQueen || kind == kRook || kind == kBishop) {
            // A slider's quiet moves on one line score alike, except a
            // bishop's into the centre from outside it: each line is seen whole.
            const bool centreBonus = kind == kBishop && !in_range(row, 2, 5) && !in_range(col, 2, 5);
            const auto centre_gain = [&](std::uint64_t squares) {
                return centreBonus && (squares & kCentreSquares) != 0 ? kMinorCentreBonus : 0;
            };
            auto empties = [&](std::uint64_t reach) {
                anyMove = true;
                return reaches_cut(base[kTakeNone] + centre_gain(reach));
            };
            auto blocker = [&](int to, int take) {
                anyMove = true;
                return take == kEnemyKing || reaches_cut(base[take] + centre_gain(std::uint64_t{1} << to));
            };
            const int(&directions)[2] = kind == kQueen ? kQueenDirections : kind == kRook ? kRookDirections : kBishopDirections;
            return visit_line_ends(board, occupied, square, kMover, directions, empties, blocker);
        }
        auto score_step = [&](int to, int take) {
            anyMove = true;
            return take == kEnemyKing
                || reaches_cut(base[take] + positional_gain(*this, type, row, col, row_of(to), col_of(to)));
        };
        return visit_candidates(*this, board, square, score_step);
    });
    if (cut)
        return kSign * (kSentinelBase + ply);
    if (!anyMove)
        return score;
    return kBlackToMove ? std::max(alpha, score + bestGain) : std::min(beta, score - bestGain);
}

void MChess::set_horizon(int level)
{
    level = std::clamp(level, 0, kAiLevelCount - 1);
    m_nLeafPly = kFirstSearchPly - level;
    if (level != kDeepestLevel && m_nTopTakes + m_nBottomTakes >= kDeeperTakes)
        --m_nLeafPly;
    if (m_nTopTakes >= kDeepEndgameTakes)
        m_nLeafPly = kDeepEndgameHorizon;
}

int MChess::draw_random()
{
    std::srand(static_cast<unsigned>(m_pSeedClock()));
    return std::rand();
}

MMove MChess::score_root_moves(int level)
{
    const int top = m_nTopColor;
    const bool black = top == kBlack;
    const int sign = black ? 1 : -1;
    const MMove* moves = m_plyMove[kRootSlot];
    const int count = m_nPlyCount[kRootSlot];
    // Stands when no root move is scored.
    MMove chosen = moves[0];
    int best = black ? -kInfinity : kInfinity;
    for (int i = 0; i < count; ++i) {
        const MMove move = moves[i];
        do_move(g_pan, move, true);
        int bonus = 0;
        if (m_nTopTakes >= kStalemateSkipTakes) {
            const int result = result_turn(top);
            if (result == kResultStalemate) {
                undo_move(g_pan, move, kRootSlot);
                continue;
            }
            if (result == kResultCheck)
                bonus = sign * kCheckBonus;
        }
        const int start = sign * kPieceValue[move.m_nTake] + bonus + evaluate(move);
        const int horizon = m_nLeafPly;
        if (level != kDeepestLevel && is_capture(move.m_nTake))
            --m_nLeafPly;
        const int value = black ? search_ply<false>(kFirstSearchPly, best, kInfinity, start)
                                : search_ply<true>(kFirstSearchPly, -kInfinity, best, start);
        m_nLeafPly = horizon;
        undo_move(g_pan, move, kRootSlot);
        m_scored[m_nScoredCount].m_move.set(move);
        m_scored[m_nScoredCount].m_nScore = value;
        ++m_nScoredCount;
        if (black ? value > best : value < best) {
            best = value;
            chosen = move;
        } else if (value == best && draw_random() % 2 == 0) {
            chosen = move;
        }
    }
    return chosen;
}

MMove MChess::choose_scored_move(const MMove& chosen)
{
    const int count = std::clamp(m_nScoredCount, 0, kMaxListMoves);
    const bool black = m_nTopColor == kBlack;
    const auto better = [black](int a, int b) { return black ? a > b : a < b; };
    for (int j = 1; j < count; ++j) {
        const MScore moving = m_scored[j];
        int i = j;
        for (; i > 0 && better(moving.m_nScore, m_scored[i - 1].m_nScore); --i)
            m_scored[i] = m_scored[i - 1];
        m_scored[i] = moving;
    }
    for (int i = 1; i < count; ++i)
        if (std::abs(m_scored[i].m_nScore - m_scored[0].m_nScore) >= kNearBestWindow)
            return m_scored[draw_random() % i].m_move;
    return chosen;
}

void MChess::play_ai(int level)
{
    level = std::clamp(level, 0, kAiLevelCount - 1);
    set_horizon(level);
    for (MScore& scored : m_scored)
        scored.m_nScore = 0;
    for (auto& count : m_nPlyCount)
        count = 0;
    m_nScoredCount = 0;
    m_nPlyCount[kRootSlot] = find_allmove(m_plyMove[kRootSlot], 0, m_nTopColor);
    if (m_nPlyCount[kRootSlot] == 0)
        return;
    s_passrcast(kRootSlot);
    const MMove move = choose_scored_move(score_root_moves(level));
    do_move(g_pan, move, true);
    do_move(m_pan, move, false);
    m_nLastToCol = move.m_nToCol;
    m_nLastToRow = move.m_nToRow;
    m_nLastFromCol = move.m_nFromCol;
    m_nLastFromRow = move.m_nFromRow;
    m_curMove.set(move);
    set_put(m_curMove);
}
