// The computer opponent of MChess: move evaluation and the search.

#include "chess/mchess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "chess/board_moves.h"
#include "chess/move_lists.h"
#include "chess/movegen.h"
#include "chess/search_pool.h"

using namespace chess;
using namespace chess::movegen;

namespace {

// Move lists of the search: the root's, then one per ply number below it.
constexpr int kRootSlot = 7;
constexpr int kFirstSearchPly = 6;
// The root and the levels below it, down to ply number 0.
constexpr int kPlyCount = kRootSlot + 1;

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
// Shallower searches take about as long as the threads need to share one.
constexpr int kLeastPliesToShare = 6;
constexpr int kLeastPliesToSearchShallowerFirst = 5;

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
// The most a quiet move of a queen, rook, bishop or knight, or a king's step,
// adds above a leaf level: 15 against every one of them, then at most a
// knight's 5 + 5, or late in the game a king's 10 + 10 toward the centre.
constexpr int kMostQuietPieceGain = 5;

// Notes where the killers of a level fall among its quiet moves as the
// moves are generated, and brings them to the front of the quiet moves.
class KillerFinder {
public:
    explicit KillerFinder(const std::int32_t (&killers)[2]) : m_nKiller{killers[0], killers[1]} {}

    void add(TakeOrder& takeOrder, int index, int take, int code)
    {
        if (take == kTakeNone) {
            for (int slot = 0; slot < 2; ++slot)
                if (code == m_nKiller[slot])
                    m_nRank[slot] = takeOrder.quiet_count();
        }
        takeOrder.add(index, take);
    }

    // quiet: the quiet moves of the order TakeOrder wrote.
    void bring_forward(std::uint8_t* quiet) const
    {
        int first = 0;
        if (m_nRank[0] >= 0) {
            std::rotate(quiet, quiet + m_nRank[0], quiet + m_nRank[0] + 1);
            first = 1;
        }
        if (m_nRank[1] >= 0) {
            // The first killer's move shifted the moves before it by one.
            const int rank = m_nRank[1] + (m_nRank[0] > m_nRank[1] ? 1 : 0);
            std::rotate(quiet + first, quiet + rank, quiet + rank + 1);
        }
    }

private:
    std::int32_t m_nKiller[2];
    int m_nRank[2] = {-1, -1};
};

}  // namespace

bool MChess::king_in_reach(int color)
{
    const int king = find_king(other_color(color));
    if (king < 0)
        return false;
    const MStone* board = squares_of(m_pBoard);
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

int MChess::evaluate(const MMove& move)
{
    if (!is_valid(move) || !is_piece(m_pBoard[move.m_nToRow][move.m_nToCol].m_nType))
        return 0;
    return made_move_score(move);
}

int MChess::unmade_move_score(const MMove& move) const
{
    const int type = m_pBoard[move.m_nFromRow][move.m_nFromCol].m_nType;
    return move_score(*this, type, move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake);
}

int MChess::made_move_score(const MMove& move) const
{
    const int type = m_pBoard[move.m_nToRow][move.m_nToCol].m_nType;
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
    ++m_nNodes;
    if (ply <= m_nLeafPly || ply == 0)
        return leaf_ply<kBlackToMove>(ply, alpha, beta, score);
    // A leaf level is a few microseconds; a stop is seen at every level above.
    if (search_stopped())
        return score;
    // The list stays in generation order and is walked through an index in
    // take-code order: the order of the sorted list without moving the moves.
    // Captures come first, and most levels are cut off before the other
    // moves would be reached: those are listed only when they are.
    const MMove* moves = m_plyMove[ply];
    std::uint8_t order[kMaxListMoves];
    const int captures = list_captures(ply, kMover, order);
    save_passrcast(ply);
    const int sentinel = kSign * (kSentinelBase + ply);
    if (captures > 0 && moves[order[0]].m_nTake == kEnemyKing)
        return sentinel;
    // Above a leaf level, a move after which the other side cuts off
    // whatever it plays, and has a move, gets that level's sentinel without
    // being made: the other side's king keeps a step whatever this side
    // plays, when it has one now (a move here can only empty its squares).
    const bool bLeafBelow = ply - 1 <= m_nLeafPly || ply == 1;
    const bool bReplyCutsAnyway = bLeafBelow && king_can_step(other_color(kMover));
    const int replySentinel = -kSign * (kSentinelBase + ply - 1);
    int count = captures;
    bool bOthersListed = false;
    for (int i = 0;; ++i) {
        if (i == count) {
            if (bOthersListed)
                break;
            bOthersListed = true;
            // Where every quiet move of a queen, rook, bishop or knight and
            // every king's step would get the other side's sentinel, and
            // that changes nothing here, only pawns and the king are listed.
            const int roomForQuiet = kBlackToMove ? alpha - score + kLeafLeastGain : score - beta + kLeafLeastGain;
            const bool bSentinelMatters =
                kBlackToMove ? alpha < replySentinel || replySentinel >= beta : beta > replySentinel || replySentinel <= alpha;
            const bool bPawnsAndKing = bReplyCutsAnyway && kMostQuietPieceGain <= roomForQuiet && !bSentinelMatters;
            count = list_other_moves(ply, kMover, captures, m_nKiller[ply], order + captures, bPawnsAndKing);
            if (count == 0)
                return bPawnsAndKing && has_candidate(kMover) ? (kBlackToMove ? alpha : beta) : score;
            if (i == count)
                break;
        }
        const MMove& move = moves[order[i]];
        const int gain = kSign * kPieceValue[move.m_nTake] + unmade_move_score(move);
        int value = replySentinel;
        // The leaf level's first test (leaf_ply), seen from here.
        const int worst = score + gain - kSign * kLeafLeastGain;
        if (!bReplyCutsAnyway || (kBlackToMove ? worst > alpha : worst < beta)) {
            make_move(m_pBoard, move, true);
            value = search_ply<!kBlackToMove>(ply - 1, alpha, beta, score + gain);
            take_back(m_pBoard, move, ply);
            // A stopped search's values are thrown away: it only unwinds.
            if (search_stopped())
                return score;
        } else {
            ++m_nNodes;
        }
        const bool cut = kBlackToMove ? value >= beta : value <= alpha;
        if (cut) {
            if (move.m_nTake == kTakeNone)
                push_killer(m_nKiller[ply], killer_code(move));
            return sentinel;
        }
        if constexpr (kBlackToMove)
            alpha = std::max(alpha, value);
        else
            beta = std::min(beta, value);
    }
    return kBlackToMove ? alpha : beta;
}

int MChess::list_moves(int ply, int mover, const std::int32_t (&killers)[2], std::uint8_t* order)
{
    TakeOrder takeOrder;
    KillerFinder finder(killers);
    const int count = m_nPlyCount[ply] = append_moves(m_plyMove[ply], 0, mover, [&](int index, int take, int from, int to) {
        finder.add(takeOrder, index, take, killer_code(from, to));
    });
    save_passrcast(ply);
    if (count > 0)
        finder.bring_forward(order + takeOrder.write(order));
    return count;
}

int MChess::list_captures(int ply, int mover, std::uint8_t* order)
{
    const MStone* board = squares_of(m_pBoard);
    const std::uint64_t occupied = m_nSideSquares[0] | m_nSideSquares[1];
    MMove* list = m_plyMove[ply];
    TakeOrder takeOrder;
    int count = 0;
    for_each_piece(mover, [&](int square) {
        const int row = row_of(square);
        const int col = col_of(square);
        auto add = [&](int to, int take) {
            takeOrder.add(count, take);
            list[count++].set(row, col, row_of(to), col_of(to), take);
            return false;
        };
        visit_captures(*this, board, occupied, square, add);
        return false;
    });
    takeOrder.write(order);
    return m_nPlyCount[ply] = count;
}

int MChess::list_other_moves(int ply, int mover, int start, const std::int32_t (&killers)[2], std::uint8_t* order,
                             bool bPawnsAndKing)
{
    const MStone* board = squares_of(m_pBoard);
    MMove* list = m_plyMove[ply];
    TakeOrder takeOrder;
    KillerFinder finder(killers);
    int count = start;
    for_each_piece(mover, [&](int square) {
        // Never reached by the material of a real game; keeps the list in bounds.
        if (count > kMaxListMoves - kMaxPieceMoves)
            return true;
        const int kind = kind_of(board[square].m_nType);
        if (bPawnsAndKing && kind != kPawn && kind != kKing)
            return false;
        const int row = row_of(square);
        const int col = col_of(square);
        auto add = [&](int to, int take) {
            if (take < kTakeNone)
                return false;
            finder.add(takeOrder, count, take, killer_code(square, to));
            list[count++].set(row, col, row_of(to), col_of(to), take);
            return false;
        };
        visit_candidates(*this, board, square, add);
        return false;
    });
    finder.bring_forward(order + takeOrder.write(order));
    return m_nPlyCount[ply] = count;
}

// A level's value does not depend on the order of its moves (a cut-off
// returns the level's sentinel whichever move reaches the bound, and
// otherwise the best value wins), so the two quiet moves that last cut off a
// level at this ply number are tried first among the quiet moves: they
// often cut off again, and sooner.
void MChess::push_killer(std::int32_t (&killers)[2], int code)
{
    if (killers[0] == code)
        return;
    killers[1] = killers[0];
    killers[0] = code;
}

bool MChess::king_can_step(int color)
{
    const MStone* board = squares_of(m_pBoard);
    const int king = find_king(color);
    if (king < 0)
        return false;
    const SquareList& steps = kKingTargets[king];
    for (int i = 0; i < steps.m_nCount; ++i)
        if (board[steps.m_nSquare[i]].m_nColor != color)
            return true;
    return false;
}

bool MChess::has_candidate(int color)
{
    // Most kings have a step: looked at first, it settles most calls.
    if (king_can_step(color))
        return true;
    const MStone* board = squares_of(m_pBoard);
    auto found = [](int, int) { return true; };
    return for_each_piece(color, [&](int square) { return visit_candidates(*this, board, square, found); });
}

bool MChess::gains_at_most(int color, int gain) const
{
    if (gain >= kLeafMostGainPromoting)
        return true;
    const int row = color == m_nBottomColor ? 1 : kLastRow - 1;
    for (int col = 0; col < kBoardSize; ++col)
        if (m_pBoard[row][col].m_nType == color + kPawn)
            return false;
    if (gain >= kLeafMostGain)
        return true;
    return gain >= kLeafMostGainWithoutBonus && !cheaper_piece_attacks(color);
}

bool MChess::cheaper_piece_attacks(int color) const
{
    const MStone* board = squares_of(m_pBoard);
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
    const MStone* board = squares_of(m_pBoard);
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
    if (m_nFixedPlies > 0) {
        m_nLeafPly = std::clamp(kPlyCount - m_nFixedPlies, 0, kFirstSearchPly);
        return;
    }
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

void MChess::copy_position(const MChess& owner)
{
    std::copy(squares_of(owner.m_pBoard), squares_of(owner.m_pBoard) + kSquareCount, squares_of(m_pBoard));
    m_nPassRow = owner.m_nPassRow;
    m_nPassCol = owner.m_nPassCol;
    std::copy(owner.m_cRcast, owner.m_cRcast + kCastleFlagCount, m_cRcast);
    m_nTopTakes = owner.m_nTopTakes;
    m_nBottomTakes = owner.m_nBottomTakes;
    m_nTopColor = owner.m_nTopColor;
    m_nBottomColor = owner.m_nBottomColor;
    m_nLeafPly = owner.m_nLeafPly;
    m_nKingSquare[0] = m_nKingSquare[1] = -1;
    m_nNodes = 0;
    clear_stop();
    sync_side_squares();
    s_passrcast(kRootSlot);
}

MChess::RootEntry MChess::enter_root_move(const MMove& move, int level, const std::int32_t (&killers)[2],
                                         const std::uint8_t* order)
{
    const int top = m_nTopColor;
    const bool black = top == kBlack;
    const int sign = black ? 1 : -1;
    RootEntry entry;
    ++m_nNodes;
    do_move(m_pBoard, move, true);
    int bonus = 0;
    if (m_nTopTakes >= kStalemateSkipTakes) {
        const int judged = result_turn(top);
        if (judged == kResultStalemate) {
            undo_move(m_pBoard, move, kRootSlot);
            return entry;
        }
        if (judged == kResultCheck)
            bonus = sign * kCheckBonus;
    }
    m_nRootStart = sign * kPieceValue[move.m_nTake] + bonus + evaluate(move);
    m_nRootHorizon = m_nLeafPly;
    if (level != kDeepestLevel && is_capture(move.m_nTake))
        --m_nLeafPly;
    if (kFirstSearchPly <= m_nLeafPly) {
        entry.m_eKind = RootKind::kWhole;
        return entry;
    }
    // The first level's list, as search_ply makes it, but every engine takes
    // the opener's order.
    const int enemy = other_color(top);
    const MMove* replies = m_plyMove[kFirstSearchPly];
    const int count = list_moves(kFirstSearchPly, enemy, killers, m_cReplyOrder);
    if (order != nullptr)
        std::copy(order, order + count, m_cReplyOrder);
    if (count == 0) {
        entry.m_eKind = RootKind::kFinal;
        entry.m_nValue = m_nRootStart;
    } else if (replies[m_cReplyOrder[0]].m_nTake == top + kKing) {
        entry.m_eKind = RootKind::kFinal;
        entry.m_nValue = -sign * (kSentinelBase + kFirstSearchPly);
    } else {
        entry.m_eKind = RootKind::kReplies;
        entry.m_nReplyCount = count;
        entry.m_nValue = black ? kInfinity : -kInfinity;
    }
    return entry;
}

void MChess::leave_root_move(const MMove& move)
{
    m_nLeafPly = m_nRootHorizon;
    undo_move(m_pBoard, move, kRootSlot);
}

int MChess::search_whole_root(int bound, bool& bFinal)
{
    const bool black = m_nTopColor == kBlack;
    bFinal = !has_candidate(other_color(m_nTopColor));
    return black ? search_ply<false>(kFirstSearchPly, bound, kInfinity, m_nRootStart)
                 : search_ply<true>(kFirstSearchPly, -kInfinity, bound, m_nRootStart);
}

int MChess::search_reply(int index, int rootBound, int replyBound)
{
    const bool black = m_nTopColor == kBlack;
    const MMove& reply = m_plyMove[kFirstSearchPly][m_cReplyOrder[index]];
    make_move(m_pBoard, reply, true);
    // The reply is the human's: against the computer's sign.
    const int child = m_nRootStart + (black ? -1 : 1) * kPieceValue[reply.m_nTake] + made_move_score(reply);
    const int value = black ? search_ply<true>(kFirstSearchPly - 1, rootBound, replyBound, child)
                            : search_ply<false>(kFirstSearchPly - 1, replyBound, rootBound, child);
    take_back(m_pBoard, reply, kFirstSearchPly);
    return value;
}

bool MChess::replies_split() const { return m_nLeafPly < kFirstSearchPly - 2; }

MChess::RootEntry MChess::enter_reply(int index, const std::uint8_t* order)
{
    const int top = m_nTopColor;
    const int sign = top == kBlack ? 1 : -1;
    const MMove& reply = m_plyMove[kFirstSearchPly][m_cReplyOrder[index]];
    ++m_nNodes;
    make_move(m_pBoard, reply, true);
    m_nReplyIndex = index;
    m_nReplyScore = m_nRootStart - sign * kPieceValue[reply.m_nTake] + made_move_score(reply);
    constexpr int kAnswerPly = kFirstSearchPly - 1;
    const MMove* answers = m_plyMove[kAnswerPly];
    const int count = list_moves(kAnswerPly, top, m_nKiller[kAnswerPly], m_cAnswerOrder);
    if (order != nullptr)
        std::copy(order, order + count, m_cAnswerOrder);
    RootEntry entry;
    entry.m_eKind = RootKind::kFinal;
    if (count == 0) {
        entry.m_nValue = m_nReplyScore;
    } else if (answers[m_cAnswerOrder[0]].m_nTake == other_color(top) + kKing) {
        entry.m_nValue = sign * (kSentinelBase + kAnswerPly);
    } else {
        entry.m_eKind = RootKind::kReplies;
        entry.m_nReplyCount = count;
    }
    return entry;
}

void MChess::leave_reply()
{
    take_back(m_pBoard, m_plyMove[kFirstSearchPly][m_cReplyOrder[m_nReplyIndex]], kFirstSearchPly);
    m_nReplyIndex = -1;
}

int MChess::search_answer(int index, int alpha, int beta)
{
    constexpr int kAnswerPly = kFirstSearchPly - 1;
    const bool black = m_nTopColor == kBlack;
    const MMove& answer = m_plyMove[kAnswerPly][m_cAnswerOrder[index]];
    make_move(m_pBoard, answer, true);
    const int child = m_nReplyScore + (black ? 1 : -1) * kPieceValue[answer.m_nTake] + made_move_score(answer);
    const int value = black ? search_ply<false>(kAnswerPly - 1, alpha, beta, child)
                            : search_ply<true>(kAnswerPly - 1, alpha, beta, child);
    take_back(m_pBoard, answer, kAnswerPly);
    return value;
}

int MChess::root_bound(const RootWork* roots, int index) const
{
    const bool black = m_nTopColor == kBlack;
    int bound = black ? -kInfinity : kInfinity;
    if (m_bUnboundedSearch)
        return bound;
    for (int i = 0; i < index; ++i) {
        const RootWork& root = roots[i];
        if (!root.m_bFinished || root.m_bCut || root.m_entry.m_eKind == RootKind::kSkipped)
            continue;
        const int known = root.m_entry.m_eKind == RootKind::kFinal ? root.m_entry.m_nValue : root.m_nValue;
        bound = black ? std::max(bound, known) : std::min(bound, known);
    }
    return bound;
}

int MChess::quiet_reply_code(int index) const
{
    const MMove& reply = m_plyMove[kFirstSearchPly][m_cReplyOrder[index]];
    return reply.m_nTake == kTakeNone ? killer_code(reply) : -1;
}

int MChess::reply_bound(const RootWork& root) const { return m_bUnboundedSearch ? root.m_entry.m_nValue : root.m_nValue; }

bool MChess::cut_by(const RootWork& root, int rootBound) const
{
    if (root.m_entry.m_eKind != RootKind::kReplies || root.m_nRepliesDone == 0)
        return false;
    return m_nTopColor == kBlack ? root.m_nValue <= rootBound : root.m_nValue >= rootBound;
}

// Each reply's value is exact or, where the reply fell to the root bound it
// was searched under, that bound itself; either way a best so far at or
// below a bound of the earlier root moves shows the move does not beat them.
bool MChess::note_reply(RootWork& root, int value, int rootBound) const
{
    if (root.m_bFinished)
        return false;
    const bool black = m_nTopColor == kBlack;
    // The first level is the human's: it keeps the value worst for the computer.
    root.m_nValue = black ? std::min(root.m_nValue, value) : std::max(root.m_nValue, value);
    ++root.m_nRepliesDone;
    root.m_bCut = cut_by(root, rootBound);
    if (root.m_bCut || root.m_nRepliesDone == root.m_entry.m_nReplyCount)
        root.m_bFinished = true;
    return root.m_bCut;
}

int MChess::plain_root_value(const RootWork& root, int best) const
{
    const bool black = m_nTopColor == kBlack;
    const int failLow = black ? -(kSentinelBase + kFirstSearchPly) : kSentinelBase + kFirstSearchPly;
    switch (root.m_entry.m_eKind) {
    case RootKind::kFinal:
        return root.m_entry.m_nValue;
    case RootKind::kWhole:
        if (root.m_bFinal)
            return root.m_nValue;
        break;
    case RootKind::kReplies:
        if (root.m_bCut)
            return failLow;
        break;
    case RootKind::kSkipped:
        break;
    }
    return (black ? root.m_nValue > best : root.m_nValue < best) ? root.m_nValue : failLow;
}

// A root move's value depends on the root's best so far only through the
// first level's cut-off: a move that does not beat the best scores that
// level's sentinel, unless the human has no reply after it (the level then
// returns its score whatever the bound); every other value is exact. And a
// level's value does not depend on the order of its moves, so the replies of
// a root move can be searched side by side under the best of the others so
// far. So moves and replies searched under weaker bounds than the plain loop
// had give the values the plain root loop gives, and that loop is replayed
// here in list order, draws included.
int MChess::score_root_moves(int level, MMove& chosen)
{
    if (!m_pSearchPool)
        m_pSearchPool = std::make_unique<SearchPool>(*this, m_nSearchThreads);
    SearchPool& pool = *m_pSearchPool;
    MChess& first = pool.first_engine();
    first.copy_position(*this);
    const MMove* moves = first.m_plyMove[kRootSlot];
    const int count = first.find_allmove(first.m_plyMove[kRootSlot], 0, m_nTopColor);
    const int leafPly = m_nLeafPly;
    const int plies = kPlyCount - leafPly;
    // One ply shallower first: the replies that refute most root moves
    // there refute them here too, and the deeper search tries them first.
    // (Starting shallower still saves nothing more on one thread and costs
    // more than it saves on several.)
    const bool bDeepen = plies >= kLeastPliesToSearchShallowerFirst && !pool.follows_last(moves, count, leafPly);
    std::int64_t nodes = 0;
    for (int depth = bDeepen ? plies - 1 : plies; depth <= plies; ++depth) {
        first.m_nLeafPly = m_nLeafPly = kPlyCount - depth;
        pool.search(*this, moves, count, level, depth >= kLeastPliesToShare);
        nodes += pool.node_count();
        if (search_stopped()) {
            m_nLeafPly = leafPly;
            return -1;
        }
    }
    if (search_stopped())
        return -1;
    for (MScore& scored : m_scored)
        scored.m_nScore = 0;
    for (auto& listCount : m_nPlyCount)
        listCount = 0;
    m_nScoredCount = 0;
    std::copy(moves, moves + count, m_plyMove[kRootSlot]);
    m_nPlyCount[kRootSlot] = count;
    m_nSearchNodes = nodes;
    if (count == 0)
        return 0;
    s_passrcast(kRootSlot);
    const bool black = m_nTopColor == kBlack;
    // Stands when no root move is scored.
    chosen = moves[0];
    int best = black ? -kInfinity : kInfinity;
    for (int i = 0; i < count; ++i) {
        const RootWork& root = pool.root(i);
        if (root.m_entry.m_eKind == RootKind::kSkipped)
            continue;
        const int value = plain_root_value(root, best);
        m_scored[m_nScoredCount].m_move.set(moves[i]);
        m_scored[m_nScoredCount].m_nScore = value;
        ++m_nScoredCount;
        if (black ? value > best : value < best) {
            best = value;
            chosen = moves[i];
        } else if (value == best && draw_random() % 2 == 0) {
            chosen = moves[i];
        }
    }
    return count;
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
    if (stop_requested())
        return;
    level = std::clamp(level, 0, kAiLevelCount - 1);
    const int leafPly = m_nLeafPly;
    set_horizon(level);
    MMove chosen;
    const int count = score_root_moves(level, chosen);
    if (count < 0)
        m_nLeafPly = leafPly;
    if (count <= 0)
        return;
    const MMove move = choose_scored_move(chosen);
    do_move(m_pBoard, move, true);
    do_move(m_pan, move, false);
    m_nLastToCol = move.m_nToCol;
    m_nLastToRow = move.m_nToRow;
    m_nLastFromCol = move.m_nFromCol;
    m_nLastFromRow = move.m_nFromRow;
    m_curMove.set(move);
    set_put(m_curMove);
}
