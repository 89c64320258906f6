/*
 * Plays out the computer's root search the slow, plain way, to give scores and a choice that the
 * engine's own search can be compared with. The root sets a horizon, makes each move on the shared
 * board g_pan and lets a recursive minimax with alpha-beta bounds score the replies down to the
 * horizon ply. Scores count from black's side at every level, so black maximises and white
 * minimises. Plies count down from the root's slot 7 and index both the move lists and the save
 * slots, so a move must be taken back with the slot of its own ply.
 */
#include "reference_search.h"

#include <algorithm>
#include <cstdlib>

#include "test_positions.h"

namespace chess::test {
namespace {

constexpr int kInfinity = 99999;
// With the ply added this gives 99998 at ply 6 and 99997 at ply 5: inside kInfinity, and more
// extreme the sooner it happens.
constexpr int kSentinel = 99992;
constexpr int kRootSlot = 7;
constexpr int kFirstPly = 6;

// The search's values written out again here, so that a wrong entry in the
// engine's own table cannot agree with itself: king, queen, rook, bishop,
// knight, pawn of either colour, then no capture, en passant, castling.
constexpr int kValue[kTakeCodeCount] = {99999, 1800, 1000, 610, 590, 200, 99999, 1800, 1000, 610, 590, 200, 0, 200, 150};

bool between(int value, int low, int high) { return value >= low && value <= high; }

bool toward_centre(int from, int to) { return (from <= 2 && to > from) || to == 3 || to == 4 || (from >= 5 && to < from); }

int centre_step(int from, int to) { return toward_centre(from, to) ? 10 : -10; }

// The positional score of move, just made on g_pan, for the mover.
int gain_for_mover(const MChess& chess, const MMove& move)
{
    const int fromRow = move.m_nFromRow;
    const int fromCol = move.m_nFromCol;
    const int toRow = move.m_nToRow;
    const int toCol = move.m_nToCol;
    const int type = g_pan[toRow][toCol].m_nType;
    const bool top = g_pan[toRow][toCol].m_nColor == chess.m_nTopColor;
    // A quiet move has a take worth 0, so it costs 15 for every piece; pawn takes pawn is 200
    // against 200 and costs nothing.
    int gain = kValue[type] > kValue[move.m_nTake] ? -15 : 0;
    if (type == kWhitePawn || type == kBlackPawn) {
        const int forward = top ? toRow - fromRow : fromRow - toRow;
        if (forward > 0)
            gain += 5;
        if (forward > 1)
            gain += toCol == 3 || toCol == 4 ? 10 : (toCol == 2 || toCol == 5 ? 5 : 3);
        if (fromCol != toCol)
            gain += centre_step(fromCol, toCol);
        if (toRow == 0 || toRow == 7)
            gain += 610;
    }
    const bool knight = type == kWhiteKnight || type == kBlackKnight;
    // Both the old row and the old column must lie outside 2 to 5: a bishop going from (7, 2) to
    // (4, 5) earns nothing here.
    if ((knight || type == kWhiteBishop || type == kBlackBishop) && between(toRow, 2, 5) && between(toCol, 2, 5)
        && !between(fromRow, 2, 5) && !between(fromCol, 2, 5))
        gain += 5;
    if (knight && between(toRow, 1, 7) && between(toCol, 1, 7) && (top ? toRow > fromRow : toRow < fromRow))
        gain += 5;
    if (type == kWhiteKing || type == kBlackKing) {
        const int takes = chess.m_nTopTakes + chess.m_nBottomTakes;
        if (takes <= 8 && between(toRow, 1, 6))
            gain -= 15;
        if (takes >= 24 && fromCol != toCol)
            gain += centre_step(fromCol, toCol);
        if (takes >= 24 && fromRow != toRow)
            gain += centre_step(fromRow, toRow);
    }
    return gain;
}

int leaf_bonus(int moving, int take)
{
    const bool minor = (take >= 1 && take <= 4) || (take >= 7 && take <= 10);
    if (!minor)
        return 0;
    return kValue[moving] < kValue[take] ? 200 : 10;
}

int horizon(const MChess& chess, int level)
{
    // level must be 0 to 4, since nothing clamps it here. Level 3 gives 3, or 2 once eight pieces
    // are taken.
    int leafPly = kFirstPly - level;
    if (level != 4 && chess.m_nTopTakes + chess.m_nBottomTakes >= 8)
        --leafPly;
    if (chess.m_nTopTakes >= 12)
        leafPly = 1;
    return leafPly;
}

class Reference {
public:
    explicit Reference(MChess& chess) : m_chess(chess) {}

    int level(int ply, int alpha, int beta, int score, bool black)
    {
        const std::vector<MMove>& list = side_moves(black ? kBlack : kWhite, ply);
        // Saved once before the loop, because each undo_move below restores the en passant and
        // castling state from this slot.
        m_chess.s_passrcast(ply);
        if (list.empty())
            return score;
        const int sentinel = black ? kSentinel + ply : -kSentinel - ply;
        // The list is sorted by take code and the enemy king has the lowest code of its colour, so
        // a king capture can only come first.
        if (list[0].m_nTake == (black ? kWhite + kKing : kBlack + kKing))
            return sentinel;
        for (const MMove& move : list) {
            m_chess.do_move(g_pan, move, true);
            const int moving = g_pan[move.m_nToRow][move.m_nToCol].m_nType;
            const int sign = black ? 1 : -1;
            const int positional = sign * gain_for_mover(m_chess, move);
            int value;
            // At the horizon a capture earns its small bonus, not the piece's value: a knight on
            // (2, 2) taking a queen on (4, 3) adds 5 + 200 here but 5 + 1800 higher up.
            if (ply <= m_chess.m_nLeafPly)
                value = score + positional + sign * leaf_bonus(moving, move.m_nTake);
            else
                value = level(ply - 1, alpha, beta, score + sign * kValue[move.m_nTake] + positional, !black);
            m_chess.undo_move(g_pan, move, ply);
            // Equality cuts too. The sentinel tells the level above that this line is refuted,
            // without passing on a usable score.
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

    RootSearch root(int level, std::time_t seconds)
    {
        m_chess.m_nLeafPly = horizon(m_chess, level);
        const int top = m_chess.m_nTopColor;
        const bool black = top == kBlack;
        const int sign = black ? 1 : -1;
        const std::vector<MMove>& list = side_moves(top, kRootSlot);
        m_chess.s_passrcast(kRootSlot);
        int best = black ? -kInfinity : kInfinity;
        RootSearch search;
        // Stands when every move is skipped as stalemate.
        if (!list.empty())
            search.m_chosen = list[0];
        for (const MMove& move : list) {
            m_chess.do_move(g_pan, move, true);
            int bonus = 0;
            if (m_chess.m_nTopTakes >= 14) {
                const int result = m_chess.result_turn(top);
                if (result == kResultStalemate) {
                    m_chess.undo_move(g_pan, move, kRootSlot);
                    continue;
                }
                if (result == kResultCheck)
                    bonus = sign * 30;
            }
            const int start = sign * kValue[move.m_nTake] + bonus + sign * gain_for_mover(m_chess, move);
            const int leafPly = m_chess.m_nLeafPly;
            // Codes up to 11 are pieces. A lower leaf ply means a longer search, so captures are
            // followed one ply further; the horizon is put back before the next move.
            const bool capture = move.m_nTake <= 11 || move.m_nTake == kTakeEnPassant;
            if (level != 4 && capture)
                --m_chess.m_nLeafPly;
            const int value = black ? this->level(kFirstPly, best, kInfinity, start, false)
                                    : this->level(kFirstPly, -kInfinity, best, start, true);
            m_chess.m_nLeafPly = leafPly;
            m_chess.undo_move(g_pan, move, kRootSlot);
            search.m_scores.push_back({move, value});
            if (black ? value > best : value < best) {
                best = value;
                search.m_chosen = move;
            } else if (value == best && draw(seconds) % 2 == 0) {
                search.m_chosen = move;
            }
        }
        choose_near_best(search, black, seconds);
        return search;
    }

private:
    // Reseeding on every call makes all draws of one search the same number, so an even one sends
    // every tie to the later move and an odd one sends none.
    static int draw(std::time_t seconds)
    {
        std::srand(static_cast<unsigned>(seconds));
        return std::rand();
    }

    // The moves within 10 of the best, taken from a stably sorted copy, share the choice.
    static void choose_near_best(RootSearch& search, bool black, std::time_t seconds)
    {
        std::vector<RootScore> sorted = search.m_scores;
        std::stable_sort(sorted.begin(), sorted.end(), [black](const RootScore& a, const RootScore& b) {
            return black ? a.m_nScore > b.m_nScore : a.m_nScore < b.m_nScore;
        });
        // For black, scores 20, 15, 0 stop at i = 2 and the draw picks from the first two; with
        // 20, 15, 12 none is 10 behind and the root loop's choice stands.
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (std::abs(sorted[i].m_nScore - sorted[0].m_nScore) >= 10) {
                search.m_chosen = sorted[static_cast<std::size_t>(draw(seconds)) % i].m_move;
                return;
            }
        }
    }

    // Every candidate of color, square by square from row 0 and column 0,
    // then sorted stably by take code with an insertion sort, into the list of ply.
    std::vector<MMove>& side_moves(int color, int ply)
    {
        std::vector<MMove>& list = m_lists[ply];
        // find_move writes through a raw pointer, so the room must exist before the first call;
        // the list is cut to its real length afterwards.
        list.resize(kMaxListMoves);
        int count = 0;
        for (int row = 0; row < kBoardSize; ++row)
            for (int col = 0; col < kBoardSize; ++col)
                if (g_pan[row][col].m_nColor == color)
                    count = m_chess.find_move(list.data(), count, row, col);
        list.resize(static_cast<std::size_t>(count));
        for (std::size_t j = 1; j < list.size(); ++j) {
            const MMove moving = list[j];
            std::size_t i = j;
            for (; i > 0 && list[i - 1].m_nTake > moving.m_nTake; --i)
                list[i] = list[i - 1];
            list[i] = moving;
        }
        return list;
    }

    MChess& m_chess;
    // One list per ply, so a level can go on walking its own while deeper levels fill theirs.
    std::vector<MMove> m_lists[kRootSlot + 1];
};

}  // namespace

RootSearch reference_root_search(MChess& chess, int level, std::time_t seconds)
{
    return Reference(chess).root(level, seconds);
}

}  // namespace chess::test
