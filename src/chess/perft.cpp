#include "chess/perft.h"

#include "chess/movegen.h"

namespace chess {
namespace {

using namespace movegen;

constexpr int kPromotionKinds[] = {kQueen, kRook, kBishop, kKnight};
constexpr int kPromotionCount = static_cast<int>(std::size(kPromotionKinds));

// Where each side's king stands, followed along the moves; -1 when it has none.
struct Kings {
    int m_nSquare[2];

    int& of(int side) { return m_nSquare[side == kWhite ? 0 : 1]; }
};

Kings find_kings()
{
    const MStone* board = squares_of(g_pan);
    Kings kings{{-1, -1}};
    for (int square = 0; square < kSquareCount; ++square)
        if (is_piece(board[square].m_nType) && kind_of(board[square].m_nType) == kKing)
            kings.of(board[square].m_nColor) = square;
    return kings;
}

// What one level needs to judge its moves without making each of them.
struct Level {
    int m_nKingSquare;
    bool m_bInCheck;
    std::uint64_t m_nPinned;

    // A move can leave its own king attacked only when the king was attacked,
    // the king itself moves, two squares are emptied (en passant, castling) or
    // a pinned piece moves. Other moves need no test.
    bool needs_test(int from) const
    {
        return m_bInCheck || m_nKingSquare < 0 || from == m_nKingSquare || (m_nPinned >> from & 1) != 0;
    }
    static bool needs_test_always(int take) { return take == kTakeEnPassant || take == kTakeCastle; }
    bool needs_test(int from, int take) const { return needs_test_always(take) || needs_test(from); }
};

// Own pieces standing between the king of side and an enemy slider on one line.
std::uint64_t pinned_pieces(const MStone* board, int king, int side)
{
    std::uint64_t pinned = 0;
    const int enemy = other_color(side);
    for (int direction = 0; direction < 8; ++direction) {
        const int slider = line_slider(enemy, direction);
        const SquareList& ray = kRays[king][direction];
        int shield = -1;
        for (int i = 0; i < ray.m_nCount; ++i) {
            const MStone& stone = board[ray.m_nSquare[i]];
            if (stone.m_nColor == kNoColor)
                continue;
            if (shield >= 0) {
                if (stone.m_nType == slider || stone.m_nType == enemy + kQueen)
                    pinned |= std::uint64_t{1} << shield;
                break;
            }
            if (stone.m_nColor != side)
                break;
            shield = ray.m_nSquare[i];
        }
    }
    return pinned;
}

Level level_of(MChess& chess, int side, int king)
{
    const bool inCheck = chess.is_check(other_color(side));
    return {king, inCheck, king < 0 ? 0 : pinned_pieces(squares_of(g_pan), king, side)};
}

// Whether a move of the piece of type landing on toSquare promotes.
bool promotes(int type, int toSquare)
{
    return kind_of(type) == kPawn && is_back_row(row_of(toSquare));
}

// Makes move on g_pan and says whether it keeps the mover's king safe. A
// king's step needs only its landing square tested, with the king lifted off
// its square so that it does not shield that square from a slider.
bool keeps_king_safe(MChess& chess, const MMove& move, int side, int slot)
{
    MStone& from = g_pan[move.m_nFromRow][move.m_nFromCol];
    if (from.m_nType == side + kKing && move.m_nTake != kTakeCastle) {
        clear_square(from);
        const bool safe = !square_attacked(squares_of(g_pan), square_at(move.m_nToRow, move.m_nToCol), other_color(side),
                                           chess.m_nBottomColor);
        from.set(side + kKing, side);
        return safe;
    }
    chess.do_move(g_pan, move, true);
    const bool safe = !chess.is_check(other_color(side));
    chess.undo_move(g_pan, move, slot);
    return safe;
}

// The last ply: counts moves as they are generated and makes only those that
// need a test, after the walk over the board.
std::uint64_t count_last_ply(MChess& chess, int side, int king)
{
    constexpr int kSlot = 0;
    const Level level = level_of(chess, side, king);
    const MStone* board = squares_of(g_pan);
    MMove* tests = chess.m_plyMove[kSlot];
    int testCount = 0;
    std::uint64_t nodes = 0;
    for (int square = 0; square < kSquareCount; ++square) {
        if (board[square].m_nColor != side)
            continue;
        const bool pawn = kind_of(board[square].m_nType) == kPawn;
        const bool test = level.needs_test(square);
        auto count = [&](int to, int take) {
            if (test || Level::needs_test_always(take))
                tests[testCount++].set(row_of(square), col_of(square), row_of(to), col_of(to), take);
            else
                nodes += pawn && is_back_row(row_of(to)) ? kPromotionCount : 1;
            return false;
        };
        visit_candidates(chess, board, square, count);
    }
    chess.s_passrcast(kSlot);
    for (int i = 0; i < testCount; ++i) {
        const MMove& move = tests[i];
        const int type = board[square_at(move.m_nFromRow, move.m_nFromCol)].m_nType;
        if (keeps_king_safe(chess, move, side, kSlot))
            nodes += promotes(type, square_at(move.m_nToRow, move.m_nToCol)) ? kPromotionCount : 1;
    }
    return nodes;
}

std::uint64_t count_level(MChess& chess, int side, int depth, Kings kings);

// Counts the replies to move, which stands on g_pan, once per promotion piece when it promotes.
std::uint64_t count_after(MChess& chess, const MMove& move, int side, int depth, Kings kings)
{
    MStone& landed = g_pan[move.m_nToRow][move.m_nToCol];
    const int to = square_at(move.m_nToRow, move.m_nToCol);
    if (landed.m_nType == side + kKing)
        kings.of(side) = to;
    if (!promotes(landed.m_nType, to))
        return count_level(chess, other_color(side), depth - 1, kings);
    // The engine promotes after the move; perft counts each choice as a move.
    const int pawn = landed.m_nType;
    std::uint64_t nodes = 0;
    for (const int kind : kPromotionKinds) {
        landed.m_nType = side + kind;
        nodes += count_level(chess, other_color(side), depth - 1, kings);
    }
    landed.m_nType = pawn;
    return nodes;
}

// Counts from g_pan with side to move; list and save slot depth - 1 belong to this level.
std::uint64_t count_level(MChess& chess, int side, int depth, Kings kings)
{
    if (depth == 1)
        return count_last_ply(chess, side, kings.of(side));
    const int slot = depth - 1;
    const Level level = level_of(chess, side, kings.of(side));
    MMove* moves = chess.m_plyMove[slot];
    int count = 0;
    for (int row = 0; row < kBoardSize; ++row)
        for (int col = 0; col < kBoardSize; ++col)
            if (g_pan[row][col].m_nColor == side)
                count = chess.find_move(moves, count, row, col);
    chess.s_passrcast(slot);
    std::uint64_t nodes = 0;
    for (int i = 0; i < count && !chess.stop_requested(); ++i) {
        const MMove& move = moves[i];
        chess.do_move(g_pan, move, true);
        const bool legal = !level.needs_test(square_at(move.m_nFromRow, move.m_nFromCol), move.m_nTake)
            || !chess.is_check(other_color(side));
        if (legal)
            nodes += count_after(chess, move, side, depth, kings);
        chess.undo_move(g_pan, move, slot);
    }
    return nodes;
}

}  // namespace

std::uint64_t perft(MChess& chess, int sideToMove, int depth)
{
    if (depth == 0)
        return 1;
    if (depth < 0 || depth > kMaxPerftDepth || (sideToMove != kWhite && sideToMove != kBlack))
        return 0;
    return count_level(chess, sideToMove, depth, find_kings());
}

}  // namespace chess
