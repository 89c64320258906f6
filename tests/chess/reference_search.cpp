#include "reference_search.h"

#include <algorithm>

namespace chess::test {
namespace {

constexpr int kInfinity = 99999;
constexpr int kSentinel = 99992;

int leaf_bonus(int moving, int take)
{
    const bool minor = (take >= 1 && take <= 4) || (take >= 7 && take <= 10);
    if (!minor)
        return 0;
    return kPieceValue[moving] < kPieceValue[take] ? 200 : 10;
}

class Reference {
public:
    explicit Reference(MChess& chess) : m_chess(chess) {}

    int level(int ply, int alpha, int beta, int score, bool black)
    {
        std::vector<MMove> list(kMaxListMoves);
        const int count = m_chess.find_allmove(list.data(), 0, black ? kBlack : kWhite);
        m_chess.s_passrcast(ply);
        if (count == 0)
            return score;
        const int sentinel = black ? kSentinel + ply : -kSentinel - ply;
        if (list[0].m_nTake == (black ? kWhite + kKing : kBlack + kKing))
            return sentinel;
        for (int i = 0; i < count; ++i) {
            const MMove& move = list[i];
            m_chess.do_move(g_pan, move, true);
            const int moving = g_pan[move.m_nToRow][move.m_nToCol].m_nType;
            const int sign = black ? 1 : -1;
            int value;
            if (ply <= m_chess.m_nLeafPly)
                value = score + m_chess.evaluate(move) + sign * leaf_bonus(moving, move.m_nTake);
            else
                value = level(ply - 1, alpha, beta, score + sign * kPieceValue[move.m_nTake] + m_chess.evaluate(move), !black);
            m_chess.undo_move(g_pan, move, ply);
            if (black && value >= beta)
                return sentinel;
            if (!black && value <= alpha)
                return sentinel;
            if (black)
                alpha = std::max(alpha, value);
            else
                beta = std::min(beta, value);
        }
        return black ? alpha : beta;
    }

    std::vector<RootScore> root(int level)
    {
        m_chess.set_horizon(level);
        const int top = m_chess.m_nTopColor;
        const bool black = top == kBlack;
        std::vector<MMove> list(kMaxListMoves);
        const int count = m_chess.find_allmove(list.data(), 0, top);
        m_chess.s_passrcast(7);
        int best = black ? -kInfinity : kInfinity;
        std::vector<RootScore> scores;
        for (int i = 0; i < count; ++i) {
            const MMove& move = list[i];
            m_chess.do_move(g_pan, move, true);
            int bonus = 0;
            if (m_chess.m_nTopTakes >= 14) {
                const int result = m_chess.result_turn(top);
                if (result == kResultStalemate) {
                    m_chess.undo_move(g_pan, move, 7);
                    continue;
                }
                if (result == kResultCheck)
                    bonus = black ? 30 : -30;
            }
            const int start = black ? kPieceValue[move.m_nTake] + bonus + m_chess.evaluate(move)
                                    : m_chess.evaluate(move) - kPieceValue[move.m_nTake] + bonus;
            const int horizon = m_chess.m_nLeafPly;
            const bool capture = move.m_nTake <= 11 || move.m_nTake == kTakeEnPassant;
            if (level != 4 && capture)
                --m_chess.m_nLeafPly;
            const int value = black ? this->level(6, best, kInfinity, start, false)
                                    : this->level(6, -kInfinity, best, start, true);
            m_chess.m_nLeafPly = horizon;
            m_chess.undo_move(g_pan, move, 7);
            scores.push_back({move, value});
            if (black ? value > best : value < best)
                best = value;
        }
        return scores;
    }

private:
    MChess& m_chess;
};

}  // namespace

std::vector<RootScore> reference_root_scores(MChess& chess, int level)
{
    return Reference(chess).root(level);
}

}  // namespace chess::test
