#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "chess/mchess.h"

// The move generator and attack test shared by the rules, the search and perft.
// Squares are indexes row * 8 + column into a board of 64 stones.

namespace chess::movegen {

inline constexpr int kSquareCount = kBoardSize * kBoardSize;
inline constexpr int kLastRow = kBoardSize - 1;
inline constexpr int kLastCol = kBoardSize - 1;
inline constexpr int kKindCount = 6;

struct Step {
    int m_nRow;
    int m_nCol;
};

// W, E, N, S, NW, SW, NE, SE: the queen's order; the rook takes the first
// four directions, the bishop the last four.
inline constexpr Step kDirections[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
inline constexpr int kRookDirections[2] = {0, 4};
inline constexpr int kBishopDirections[2] = {4, 8};
inline constexpr int kQueenDirections[2] = {0, 8};
inline constexpr Step kKnightSteps[8] = {{-2, -1}, {-2, 1}, {2, -1}, {2, 1}, {-1, -2}, {1, -2}, {-1, 2}, {1, 2}};
// N, S, E, W, SE, NW, SW, NE.
inline constexpr Step kKingSteps[8] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

struct SquareList {
    std::int8_t m_nCount = 0;
    std::int8_t m_nSquare[kBoardSize] = {};
};

constexpr bool is_square(int square) { return static_cast<unsigned>(square) < kSquareCount; }

inline constexpr int square_at(int row, int col) { return row * kBoardSize + col; }
inline constexpr int row_of(int square) { return square / kBoardSize; }
inline constexpr int col_of(int square) { return square % kBoardSize; }

constexpr std::array<SquareList, kSquareCount> make_step_table(const Step (&steps)[8])
{
    std::array<SquareList, kSquareCount> table{};
    for (int square = 0; square < kSquareCount; ++square) {
        for (const Step& step : steps) {
            const int row = row_of(square) + step.m_nRow;
            const int col = col_of(square) + step.m_nCol;
            if (on_board(row, col))
                table[square].m_nSquare[table[square].m_nCount++] = static_cast<std::int8_t>(square_at(row, col));
        }
    }
    return table;
}

constexpr std::array<std::array<SquareList, 8>, kSquareCount> make_ray_table()
{
    std::array<std::array<SquareList, 8>, kSquareCount> table{};
    for (int square = 0; square < kSquareCount; ++square) {
        for (int direction = 0; direction < 8; ++direction) {
            SquareList& ray = table[square][direction];
            int row = row_of(square) + kDirections[direction].m_nRow;
            int col = col_of(square) + kDirections[direction].m_nCol;
            for (; on_board(row, col); row += kDirections[direction].m_nRow, col += kDirections[direction].m_nCol)
                ray.m_nSquare[ray.m_nCount++] = static_cast<std::int8_t>(square_at(row, col));
        }
    }
    return table;
}

// The squares of each ray as a set, one bit per square.
inline constexpr auto kRayMasks = [] {
    std::array<std::array<std::uint64_t, 8>, kSquareCount> table{};
    const auto rays = make_ray_table();
    for (int square = 0; square < kSquareCount; ++square)
        for (int direction = 0; direction < 8; ++direction)
            for (int i = 0; i < rays[square][direction].m_nCount; ++i)
                table[square][direction] |= std::uint64_t{1} << rays[square][direction].m_nSquare[i];
    return table;
}();
// Whether square numbers grow along a direction: E, S, SW and SE do.
inline constexpr bool kRayGrows[8] = {false, true, false, true, false, true, false, true};

inline constexpr auto kKnightTargets = make_step_table(kKnightSteps);
inline constexpr auto kKingTargets = make_step_table(kKingSteps);
inline constexpr auto kRays = make_ray_table();

constexpr bool is_side(int color) { return color == kWhite || color == kBlack; }
constexpr bool is_piece(int type) { return static_cast<unsigned>(type) < kEmpty; }
inline constexpr int color_of_type(int type) { return type == kEmpty ? kNoColor : (type < kBlack ? kWhite : kBlack); }
inline constexpr int kind_of(int type) { return type < kBlack ? type : type - kBlack; }
inline constexpr int flags_of(int color) { return color == kWhite ? kWhiteFlags : kBlackFlags; }
constexpr bool is_back_row(int row) { return row == 0 || row == kLastRow; }
constexpr bool is_slot(int slot) { return static_cast<unsigned>(slot) < kSaveSlotCount; }

constexpr bool is_valid(const MMove& move)
{
    return on_board(move.m_nFromRow, move.m_nFromCol) && on_board(move.m_nToRow, move.m_nToCol)
        && static_cast<unsigned>(move.m_nTake) < kTakeCodeCount;
}

constexpr bool is_capture(int take) { return take < kTakeNone || take == kTakeEnPassant; }

inline MStone* squares_of(MStone pan[kBoardSize][kBoardSize]) { return &pan[0][0]; }

inline void clear_square(MStone& stone) { stone.set(kEmpty, kNoColor); }

inline void move_stone(MStone& to, MStone& from)
{
    to.set(from.m_nType, from.m_nColor);
    clear_square(from);
}

// Whether a pawn, knight or king of side `by` attacks square; bottomColor
// tells which way its pawns capture.
inline bool step_attacked(const MStone* board, int square, int by, int bottomColor)
{
    const int row = row_of(square);
    const int col = col_of(square);
    const int pawnRow = by == bottomColor ? row + 1 : row - 1;
    if (static_cast<unsigned>(pawnRow) < kBoardSize) {
        const int pawn = by + kPawn;
        if (col > 0 && board[square_at(pawnRow, col - 1)].m_nType == pawn)
            return true;
        if (col < kLastCol && board[square_at(pawnRow, col + 1)].m_nType == pawn)
            return true;
    }
    const SquareList& knights = kKnightTargets[square];
    for (int i = 0; i < knights.m_nCount; ++i)
        if (board[knights.m_nSquare[i]].m_nType == by + kKnight)
            return true;
    const SquareList& kings = kKingTargets[square];
    for (int i = 0; i < kings.m_nCount; ++i)
        if (board[kings.m_nSquare[i]].m_nType == by + kKing)
            return true;
    return false;
}

// The slider of side `by` that attacks along direction (0-7): its rook or its bishop; a queen does both.
inline int line_slider(int by, int direction) { return by + (direction < kBishopDirections[0] ? kRook : kBishop); }

// Whether a queen, rook or bishop of side `by` attacks square.
inline bool line_attacked(const MStone* board, int square, int by)
{
    for (int direction = 0; direction < 8; ++direction) {
        const int slider = line_slider(by, direction);
        const SquareList& ray = kRays[square][direction];
        for (int i = 0; i < ray.m_nCount; ++i) {
            const int type = board[ray.m_nSquare[i]].m_nType;
            if (type == kEmpty)
                continue;
            if (type == slider || type == by + kQueen)
                return true;
            break;
        }
    }
    return false;
}

// Whether a piece of side `by` worth less than value attacks square.
inline bool cheaper_attacker(const MStone* board, int square, int by, int bottomColor, int value)
{
    const int row = row_of(square);
    const int col = col_of(square);
    const int pawnRow = by == bottomColor ? row + 1 : row - 1;
    if (static_cast<unsigned>(pawnRow) < kBoardSize && value > kPieceValue[kPawn]) {
        if (col > 0 && board[square_at(pawnRow, col - 1)].m_nType == by + kPawn)
            return true;
        if (col < kLastCol && board[square_at(pawnRow, col + 1)].m_nType == by + kPawn)
            return true;
    }
    if (value > kPieceValue[kKnight]) {
        const SquareList& knights = kKnightTargets[square];
        for (int i = 0; i < knights.m_nCount; ++i)
            if (board[knights.m_nSquare[i]].m_nType == by + kKnight)
                return true;
    }
    for (int direction = 0; direction < 8; ++direction) {
        const int slider = line_slider(by, direction);
        if (value <= kPieceValue[slider])
            continue;
        const SquareList& ray = kRays[square][direction];
        for (int i = 0; i < ray.m_nCount; ++i) {
            const int type = board[ray.m_nSquare[i]].m_nType;
            if (type == kEmpty)
                continue;
            if (type == slider)
                return true;
            break;
        }
    }
    return false;
}

inline bool square_attacked(const MStone* board, int square, int by, int bottomColor)
{
    return step_attacked(board, square, by, bottomColor) || line_attacked(board, square, by);
}

// The candidate generator behind every move list. Calls visit(toSquare, take)
// for each candidate of the piece on square in the fixed candidate order and
// stops early when visit returns true; returns whether it stopped.
template <class Visit>
inline bool visit_slides(const MStone* board, int square, int color, const int (&directions)[2], Visit& visit)
{
    for (int direction = directions[0]; direction < directions[1]; ++direction) {
        const SquareList& ray = kRays[square][direction];
        for (int i = 0; i < ray.m_nCount; ++i) {
            const MStone& target = board[ray.m_nSquare[i]];
            if (target.m_nColor == kNoColor) {
                if (visit(ray.m_nSquare[i], kTakeNone))
                    return true;
                continue;
            }
            if (target.m_nColor != color && visit(ray.m_nSquare[i], target.m_nType))
                return true;
            break;
        }
    }
    return false;
}

// The lines of a slider on square seen whole, for callers that do not need
// each empty square on its own: for each direction empties(set of the empty
// squares reached) when there are any, then blocker(square, take) for an
// enemy piece that ends the line. occupied holds every piece on board. Stops
// when either returns true, and returns whether it stopped.
template <class Empties, class Blocker>
bool visit_line_ends(const MStone* board, std::uint64_t occupied, int square, int color, const int (&directions)[2],
                     Empties& empties, Blocker& blocker)
{
    for (int direction = directions[0]; direction < directions[1]; ++direction) {
        const std::uint64_t ray = kRayMasks[square][direction];
        const std::uint64_t blockers = ray & occupied;
        if (blockers == 0) {
            if (empties(ray))
                return true;
            continue;
        }
        const int first = kRayGrows[direction] ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        const std::uint64_t reach = ray & ~kRayMasks[first][direction] & ~(std::uint64_t{1} << first);
        if (reach != 0 && empties(reach))
            return true;
        if (board[first].m_nColor != color && blocker(first, board[first].m_nType))
            return true;
    }
    return false;
}

template <class Visit>
inline bool visit_steps(const MStone* board, const SquareList& targets, int color, Visit& visit)
{
    for (int i = 0; i < targets.m_nCount; ++i) {
        const MStone& target = board[targets.m_nSquare[i]];
        if (target.m_nColor != color && visit(targets.m_nSquare[i], target.m_nType))
            return true;
    }
    return false;
}

inline bool row_empty(const MStone* board, int row, int firstCol, int lastCol)
{
    for (int col = firstCol; col <= lastCol; ++col)
        if (board[square_at(row, col)].m_nColor != kNoColor)
            return false;
    return true;
}

// Castling is judged by the flags, not by looking for the rook: a flag is set
// as soon as its king or rook moves or the rook is captured on its corner.
// The attack tests come last because they cost the most; the answer is the same.
template <class Visit>
inline bool visit_castling(const MChess& chess, const MStone* board, int square, int color, Visit& visit)
{
    const int flags = flags_of(color);
    if (chess.m_cRcast[flags + kKingFlag])
        return false;
    const int row = row_of(square);
    const int king = col_of(square);
    const bool towardCol0 = !chess.m_cRcast[flags + kRookCol0Flag] && king - 2 >= 0 && row_empty(board, row, 1, king - 1);
    const bool towardCol7 =
        !chess.m_cRcast[flags + kRookCol7Flag] && king + 2 <= kLastCol && row_empty(board, row, king + 1, kLastCol - 1);
    if (!towardCol0 && !towardCol7)
        return false;
    const int enemy = other_color(color);
    const auto safe = [&](int col) { return !square_attacked(board, square_at(row, col), enemy, chess.m_nBottomColor); };
    if (!safe(king))
        return false;
    if (towardCol0 && safe(king - 1) && safe(king - 2) && visit(square - 2, kTakeCastle))
        return true;
    return towardCol7 && safe(king + 1) && safe(king + 2) && visit(square + 2, kTakeCastle);
}

template <class Visit>
inline bool visit_pawn(const MChess& chess, const MStone* board, int square, int color, Visit& visit)
{
    const bool bottom = color == chess.m_nBottomColor;
    const int forward = bottom ? -1 : 1;
    const int startRow = bottom ? kLastRow - 1 : 1;
    const int row = row_of(square);
    const int col = col_of(square);
    const int toRow = row + forward;
    // A pawn that reached the far row in the search stays a pawn with nowhere to go.
    if (static_cast<unsigned>(toRow) >= kBoardSize)
        return false;
    const int ahead = square_at(toRow, col);
    if (board[ahead].m_nColor == kNoColor) {
        if (visit(ahead, kTakeNone))
            return true;
        const int twoAhead = ahead + forward * kBoardSize;
        if (row == startRow && board[twoAhead].m_nColor == kNoColor && visit(twoAhead, kTakeNone))
            return true;
    }
    for (const int side : {1, -1}) {
        const int toCol = col + side;
        if (static_cast<unsigned>(toCol) >= kBoardSize)
            continue;
        const int target = square_at(toRow, toCol);
        const MStone& stone = board[target];
        if (stone.m_nColor == kNoColor) {
            if (toRow == chess.m_nPassRow && toCol == chess.m_nPassCol && visit(target, kTakeEnPassant))
                return true;
            continue;
        }
        if (stone.m_nColor != color && visit(target, stone.m_nType))
            return true;
    }
    return false;
}

template <class Visit>
inline bool visit_candidates(const MChess& chess, const MStone* board, int square, Visit& visit)
{
    const int type = board[square].m_nType;
    if (!is_piece(type))
        return false;
    const int color = board[square].m_nColor;
    switch (kind_of(type)) {
    case kQueen:
        return visit_slides(board, square, color, kQueenDirections, visit);
    case kRook:
        return visit_slides(board, square, color, kRookDirections, visit);
    case kBishop:
        return visit_slides(board, square, color, kBishopDirections, visit);
    case kKnight:
        return visit_steps(board, kKnightTargets[square], color, visit);
    case kKing:
        return visit_steps(board, kKingTargets[square], color, visit) || visit_castling(chess, board, square, color, visit);
    case kPawn:
        return visit_pawn(chess, board, square, color, visit);
    }
    assert(false && "piece kinds are 0-5");
    return false;
}

// The captures among the candidates of the piece on square, in the same
// order; en passant and castling are not among them. occupied holds every
// piece on board.
template <class Visit>
inline bool visit_captures(const MChess& chess, const MStone* board, std::uint64_t occupied, int square, Visit& visit)
{
    const int type = board[square].m_nType;
    if (!is_piece(type))
        return false;
    const int color = board[square].m_nColor;
    auto noEmpties = [](std::uint64_t) { return false; };
    auto capture = [&](int to, int take) { return take < kTakeNone && visit(to, take); };
    switch (kind_of(type)) {
    case kQueen:
        return visit_line_ends(board, occupied, square, color, kQueenDirections, noEmpties, visit);
    case kRook:
        return visit_line_ends(board, occupied, square, color, kRookDirections, noEmpties, visit);
    case kBishop:
        return visit_line_ends(board, occupied, square, color, kBishopDirections, noEmpties, visit);
    case kKnight:
        return visit_steps(board, kKnightTargets[square], color, capture);
    case kKing:
        return visit_steps(board, kKingTargets[square], color, capture);
    case kPawn:
        return visit_pawn(chess, board, square, color, capture);
    }
    assert(false && "piece kinds are 0-5");
    return false;
}

}  // namespace chess::movegen
