#include "chess/perft.h"

namespace chess {
namespace {

constexpr int kPromotionKinds[] = {kQueen, kRook, kBishop, kKnight};
constexpr int kPromotionCount = static_cast<int>(sizeof(kPromotionKinds) / sizeof(kPromotionKinds[0]));

bool promotes(const MMove& move)
{
    const int type = g_pan[move.m_nToRow][move.m_nToCol].m_nType;
    return (type == kWhite + kPawn || type == kBlack + kPawn) && (move.m_nToRow == 0 || move.m_nToRow == kBoardSize - 1);
}

// Counts from g_pan with side to move; list and save slot depth - 1 belong to this level.
std::uint64_t count_level(MChess& chess, int side, int depth)
{
    const int slot = depth - 1;
    const int opponent = side == kWhite ? kBlack : kWhite;
    MMove* moves = chess.m_plyMove[slot];
    const int count = chess.find_allmove(moves, 0, side);
    chess.s_passrcast(slot);
    std::uint64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
        const MMove& move = moves[i];
        chess.do_move(g_pan, move, true);
        if (chess.is_check(opponent)) {
            chess.undo_move(g_pan, move, slot);
            continue;
        }
        const bool promotion = promotes(move);
        if (depth == 1) {
            nodes += promotion ? kPromotionCount : 1;
        } else if (!promotion) {
            nodes += count_level(chess, opponent, depth - 1);
        } else {
            // The engine promotes after the move; perft counts each choice as a move.
            MStone& pawn = g_pan[move.m_nToRow][move.m_nToCol];
            const int pawnType = pawn.m_nType;
            for (const int kind : kPromotionKinds) {
                pawn.m_nType = side + kind;
                nodes += count_level(chess, opponent, depth - 1);
            }
            pawn.m_nType = pawnType;
        }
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
    return count_level(chess, sideToMove, depth);
}

}  // namespace chess
