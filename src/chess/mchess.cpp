#include "chess/mchess.h"

#include <algorithm>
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

// Positional score of the piece of type moving from (fromRow, fromCol) to
// (toRow, toCol) with take code take, from black's side.
int move_score(const MChess& chess, int type, int fromRow, int fromCol, int toRow, int toCol, int take)
{
    const int color = color_of_type(type);
    const bool top = color == chess.m_nTopColor;
    int score = 0;
    if (kPieceValue[type] > kPieceValue[take])
        score -= kQuietPenalty;
    switch (kind_of(type)) {
    case kPawn: {
        const int forward = top ? toRow - fromRow : fromRow - toRow;
        if (forward > 0) {
            score += kPawnStep;
            if (forward > 1)
                score += kDoubleStepBonus[toCol];
        }
        if (fromCol != toCol)
            score += toward_centre(fromCol, toCol) ? kPawnCentreCapture : -kPawnCentreCapture;
        if (is_back_row(toRow))
            score += kPromotionRowBonus;
        break;
    }
    case kKnight:
        if (in_range(toRow, 1, kLastRow) && in_range(toCol, 1, kLastCol) && (top ? toRow > fromRow : toRow < fromRow))
            score += kKnightForwardBonus;
        [[fallthrough]];
    case kBishop:
        if (in_range(toRow, 2, 5) && in_range(toCol, 2, 5) && !in_range(fromRow, 2, 5) && !in_range(fromCol, 2, 5))
            score += kMinorCentreBonus;
        break;
    case kKing: {
        const int takes = chess.m_nTopTakes + chess.m_nBottomTakes;
        if (takes <= kKingOpeningTakes) {
            if (in_range(toRow, 1, kLastRow - 1))
                score -= kKingLeavesBackRowPenalty;
        } else if (takes >= kKingEndgameTakes) {
            if (fromCol != toCol)
                score += toward_centre(fromCol, toCol) ? kKingCentreStep : -kKingCentreStep;
            if (fromRow != toRow)
                score += toward_centre(fromRow, toRow) ? kKingCentreStep : -kKingCentreStep;
        }
        break;
    }
    default:
        break;
    }
    return color == kBlack ? score : -score;
}

// At a leaf level a capture of a queen, rook, bishop or knight scores a small
// bonus instead of the captured piece's value: more when a cheaper piece takes.
int leaf_capture_bonus(int type, int take)
{
    const int kind = kind_of(take);
    if (take >= kEmpty || kind < kQueen || kind > kKnight)
        return 0;
    return kPieceValue[type] < kPieceValue[take] ? kLeafWinningCaptureBonus : kLeafEvenCaptureBonus;
}

// A stable counting sort by take code: the order of a stable insertion sort
// at a fraction of its moves. Codes outside 0-14 sort as castling.
void sort_by_take(MMove* list, int count)
{
    struct Packed {
        std::int32_t m_nFromRow, m_nFromCol, m_nToRow, m_nToCol, m_nTake;
    };
    const auto bucket = [](int take) { return static_cast<unsigned>(take) < kTakeCodeCount ? take : kTakeCastle; };
    int starts[kTakeCodeCount + 1] = {};
    bool sorted = true;
    for (int i = 0; i < count; ++i) {
        ++starts[bucket(list[i].m_nTake) + 1];
        sorted = sorted && (i == 0 || bucket(list[i - 1].m_nTake) <= bucket(list[i].m_nTake));
    }
    if (sorted)
        return;
    for (int code = 1; code <= kTakeCodeCount; ++code)
        starts[code] += starts[code - 1];
    Packed scratch[kMaxListMoves];
    for (int i = 0; i < count; ++i) {
        const MMove& move = list[i];
        scratch[i] = {move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake};
    }
    for (int i = 0; i < count; ++i) {
        const Packed& move = scratch[i];
        list[starts[bucket(move.m_nTake)]++].set(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake);
    }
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
    if (!is_valid(move))
        return;
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    move_stone(pan[move.m_nToRow][toCol], pan[fromRow][move.m_nFromCol]);
    note_king_square(pan, move.m_nToRow, toCol);
    if (move.m_nTake == kTakeCastle) {
        // Whatever stands on the corner goes with the king: the flags vouch for the rook.
        if (toCol > move.m_nFromCol)
            move_stone(pan[fromRow][toCol - 1], pan[fromRow][kLastCol]);
        else
            move_stone(pan[fromRow][toCol + 1], pan[fromRow][0]);
    } else if (move.m_nTake == kTakeEnPassant) {
        clear_square(pan[fromRow][toCol]);
    }
    if (bUpdate)
        update_passrcast(pan, move);
}

void MChess::undo_move(MStone pan[kBoardSize][kBoardSize], const MMove& move, int slot)
{
    if (!is_valid(move))
        return;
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
    note_king_square(pan, fromRow, move.m_nFromCol);
    assert(board_consistent(pan));
    o_passrcast(slot);
}

void MChess::update_passrcast(MStone pan[kBoardSize][kBoardSize], const MMove& move)
{
    if (!is_valid(move))
        return;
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

bool MChess::is_move_check(int fromRow, int fromCol, int toRow, int toCol)
{
    const MMove* candidate = find_candidate(fromRow, fromCol, toRow, toCol);
    if (candidate == nullptr)
        return false;
    const int mover = g_pan[fromRow][fromCol].m_nColor;
    m_curMove.set(*candidate);
    s_passrcast(kMoveTestSlot);
    do_move(g_pan, m_curMove, true);
    const bool legal = !is_check(other_color(mover));
    undo_move(g_pan, m_curMove, kMoveTestSlot);
    return legal;
}

bool MChess::is_move(int fromRow, int fromCol, int toRow, int toCol)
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

void MChess::note_king_square(MStone pan[kBoardSize][kBoardSize], int row, int col)
{
    const int type = pan[row][col].m_nType;
    if (pan == g_pan && (type == kWhite + kKing || type == kBlack + kKing))
        m_nKingSquare[type == kWhite + kKing ? 0 : 1] = square_at(row, col);
}

int MChess::find_king(int color)
{
    const int side = color == kWhite ? 0 : 1;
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
    if (list == nullptr || start < 0)
        return start;
    const MStone* board = squares_of(g_pan);
    int count = start;
    for (int square = 0; square < kSquareCount; ++square) {
        if (board[square].m_nColor != color)
            continue;
        // Never reached by the material of a real game; keeps the list in bounds.
        if (count > kMaxListMoves - kMaxPieceMoves)
            break;
        const int row = row_of(square);
        const int col = col_of(square);
        auto append = [&](int to, int take) {
            list[count++].set(row, col, row_of(to), col_of(to), take);
            return false;
        };
        visit_candidates(*this, board, square, append);
    }
    sort_by_take(list, count);
    return count;
}

int MChess::evaluate(const MMove& move)
{
    if (!is_valid(move))
        return 0;
    const int type = g_pan[move.m_nToRow][move.m_nToCol].m_nType;
    if (!is_piece(type))
        return 0;
    return move_score(*this, type, move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake);
}

int MChess::get_max(int ply, int alpha, int beta, int score) { return search_ply<true>(ply, alpha, beta, score); }

int MChess::get_min(int ply, int alpha, int beta, int score) { return search_ply<false>(ply, alpha, beta, score); }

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
    MMove* moves = m_plyMove[ply];
    const int count = m_nPlyCount[ply] = find_allmove(moves, 0, kMover);
    s_passrcast(ply);
    if (count == 0)
        return score;
    const int sentinel = kSign * (kSentinelBase + ply);
    if (moves[0].m_nTake == kEnemyKing)
        return sentinel;
    for (int i = 0; i < count; ++i) {
        const MMove& move = moves[i];
        do_move(g_pan, move, true);
        const int child = score + kSign * kPieceValue[move.m_nTake] + evaluate(move);
        const int value = search_ply<!kBlackToMove>(ply - 1, alpha, beta, child);
        undo_move(g_pan, move, ply);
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

// A leaf level's value does not depend on the order of its moves: a king
// capture and a cut-off return the same sentinel, and otherwise the best
// score wins. So the moves are scored as they are generated, without making
// them on the board or sorting them.
template <bool kBlackToMove>
int MChess::leaf_ply(int ply, int alpha, int beta, int score)
{
    constexpr int kMover = kBlackToMove ? kBlack : kWhite;
    constexpr int kEnemyKing = other_color(kMover) + kKing;
    constexpr int kSign = kBlackToMove ? 1 : -1;
    const MStone* board = squares_of(g_pan);
    bool anyMove = false;
    int best = kBlackToMove ? alpha : beta;
    for (int square = 0; square < kSquareCount; ++square) {
        if (board[square].m_nColor != kMover)
            continue;
        const int type = board[square].m_nType;
        const int row = row_of(square);
        const int col = col_of(square);
        auto score_reply = [&](int to, int take) {
            anyMove = true;
            if (take == kEnemyKing)
                return true;
            const int value = score + move_score(*this, type, row, col, row_of(to), col_of(to), take)
                + kSign * leaf_capture_bonus(type, take);
            if (kBlackToMove ? value >= beta : value <= alpha)
                return true;
            best = kBlackToMove ? std::max(best, value) : std::min(best, value);
            return false;
        };
        if (visit_candidates(*this, board, square, score_reply))
            return kSign * (kSentinelBase + ply);
    }
    return anyMove ? best : score;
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
        const int value = black ? get_min(kFirstSearchPly, best, kInfinity, start)
                                : get_max(kFirstSearchPly, -kInfinity, best, start);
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
