#include "uci_analysis.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

#include "chess/perft.h"

namespace uci {

namespace {

using Board = MStone[chess::kBoardSize][chess::kBoardSize];

// play_ai keeps its own root moves in the last move list.
constexpr int kRootList = chess::kSaveSlotCount - 1;
// Legality tests of single moves use the slot the game screen's tests use.
constexpr int kLegalitySlot = 0;
// The computer looks at 8 plies minus its horizon, at least 2.
constexpr int kPliesWithoutHorizon = 8;
constexpr int kLeastPlies = 2;

void copy_board(const Board from, Board to)
{
    for (int row = 0; row < chess::kBoardSize; ++row)
        for (int col = 0; col < chess::kBoardSize; ++col)
            to[row][col].set(from[row][col].m_nType, from[row][col].m_nColor);
}

bool same_squares(const MMove& a, const MMove& b)
{
    return a.m_nFromRow == b.m_nFromRow && a.m_nFromCol == b.m_nFromCol && a.m_nToRow == b.m_nToRow &&
           a.m_nToCol == b.m_nToCol;
}

// True when side may play the pseudo-legal move on g_pan: it leaves side's
// king unattacked. g_pan and the castling and en-passant state are unchanged.
bool is_legal(MChess& chess, int side, const MMove& move)
{
    chess.s_passrcast(kLegalitySlot);
    chess.do_move(g_pan, move, true);
    const bool bLegal = !chess.is_check(other_color(side));
    chess.undo_move(g_pan, move, kLegalitySlot);
    return bLegal;
}

// Appends the perft lines of move, which side has just made on g_pan.
void append_perft_lines(MChess& chess, const MMove& move, bool bPromotes, int side, int depth, int bottomColor,
                        std::vector<PerftLine>& lines)
{
    const int next = other_color(side);
    if (!bPromotes) {
        lines.push_back({long_move_name(move, kNoPromotion, bottomColor), chess::perft(chess, next, depth - 1)});
        return;
    }
    MStone& landing = g_pan[move.m_nToRow][move.m_nToCol];
    for (int kind = chess::kQueen; kind <= chess::kKnight; ++kind) {
        landing.set(side + kind, side);
        lines.push_back({long_move_name(move, kind, bottomColor), chess::perft(chess, next, depth - 1)});
    }
    // undo_move takes back the pawn that moved.
    landing.set(side + chess::kPawn, side);
}

// The root moves of the last play_ai in the order they were scored. play_ai
// sorts m_scored by score, but its root list keeps the scoring order.
std::vector<RootScore> roots_in_scored_order(const MChess& chess, const Board before, int bottomColor)
{
    std::vector<RootScore> roots;
    for (int i = 0; i < chess.m_nPlyCount[kRootList]; ++i) {
        const MMove& root = chess.m_plyMove[kRootList][i];
        for (int j = 0; j < chess.m_nScoredCount; ++j) {
            const MScore& scored = chess.m_scored[j];
            if (!same_squares(scored.m_move, root))
                continue;
            const int kind = is_promotion(before, root) ? chess::kQueen : kNoPromotion;
            roots.push_back({long_move_name(root, kind, bottomColor), scored.m_nScore});
            break;
        }
    }
    return roots;
}

// play_ai searches pseudo-legal moves and can choose one that leaves its own
// king attacked: when its only legal moves stalemate the opponent it skips
// them all and falls back on its first root move. A GUI refuses such a move,
// so the best-scored legal move is sent instead, or else the first legal root
// move. position must be the position searched, with the same orientation.
MMove legal_choice(const MChess& searched, UciGame& position)
{
    MChess& chess = position.engine();
    const int side = position.side_to_move();
    for (int j = 0; j < searched.m_nScoredCount; ++j)
        if (is_legal(chess, side, searched.m_scored[j].m_move))
            return searched.m_scored[j].m_move;
    for (int i = 0; i < searched.m_nPlyCount[kRootList]; ++i)
        if (is_legal(chess, side, searched.m_plyMove[kRootList][i]))
            return searched.m_plyMove[kRootList][i];
    assert(false && "the side to move was checked to have a legal move");
    return searched.m_curMove;
}

// Sets up fen with its side to move on top, where play_ai plays.
void set_up_for_search(UciGame& search, const std::string& fen, int sideToMove)
{
    std::string error;
    [[maybe_unused]] const bool bSetUp = search.set_fen(fen, other_color(sideToMove), error);
    assert(bSetUp && "a game's own FEN sets up again");
}

// The root score of move in the last play_ai, or 0.
int root_score(const MChess& chess, const MMove& move)
{
    for (int j = 0; j < chess.m_nScoredCount; ++j)
        if (same_squares(chess.m_scored[j].m_move, move))
            return chess.m_scored[j].m_nScore;
    return 0;
}

// Below the top level a root capture is searched a ply deeper.
bool searched_deeper(const MChess& chess, int level)
{
    const MMove* roots = chess.m_plyMove[kRootList];
    return level != chess::kAiLevelCount - 1 && std::any_of(roots, roots + chess.m_nPlyCount[kRootList], [](const MMove& move) {
               return move.m_nTake < chess::kTakeNone || move.m_nTake == chess::kTakeEnPassant;
           });
}

// One search of fen at level and plies on search, which is set up afresh.
ComputerMove search_top_side(UciGame& search, const std::string& fen, int sideToMove, int level, int plies)
{
    set_up_for_search(search, fen, sideToMove);
    MChess& chess = search.engine();
    Board before;
    copy_board(g_pan, before);
    chess.m_nFixedPlies = plies;
    const auto start = std::chrono::steady_clock::now();
    chess.play_ai(level);
    const int bottomColor = search.bottom_color();
    ComputerMove result;
    result.m_fMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.m_nNodes = chess.m_nSearchNodes;
    result.m_nPlies = kPliesWithoutHorizon - chess.m_nLeafPly;
    result.m_nDeepestPlies = result.m_nPlies + (searched_deeper(chess, level) ? 1 : 0);
    result.m_roots = roots_in_scored_order(chess, before, bottomColor);
    MMove best = chess.m_curMove;
    if (chess.is_check(other_color(sideToMove))) {
        UciGame position;
        set_up_for_search(position, fen, sideToMove);
        best = legal_choice(chess, position);
    }
    result.m_nScore = root_score(chess, best);
    // The computer always promotes to a queen.
    result.m_szBest = long_move_name(best, is_promotion(before, best) ? chess::kQueen : kNoPromotion, bottomColor);
    return result;
}

int thread_count(int threads)
{
    if (threads > 0)
        return threads;
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, chess::kMaxSearchThreads);
}

}  // namespace

void SearchControl::request_stop()
{
    const std::lock_guard lock(m_mutex);
    m_bStop = true;
    if (m_pEngine != nullptr)
        m_pEngine->stop_search();
}

bool SearchControl::stop_requested() const
{
    const std::lock_guard lock(m_mutex);
    return m_bStop;
}

void SearchControl::clear()
{
    const std::lock_guard lock(m_mutex);
    m_bStop = false;
}

bool SearchControl::begin(MChess& engine)
{
    const std::lock_guard lock(m_mutex);
    if (m_bStop)
        return false;
    engine.clear_stop();
    m_pEngine = &engine;
    return true;
}

void SearchControl::end()
{
    const std::lock_guard lock(m_mutex);
    m_pEngine = nullptr;
}

std::vector<PerftLine> perft_divide(UciGame& game, int depth, SearchControl& control)
{
    assert(depth >= 1 && depth <= chess::kMaxPerftDepth);
    MChess& chess = game.engine();
    std::vector<PerftLine> lines;
    if (!control.begin(chess))
        return lines;
    const int side = game.side_to_move();
    // The counts below each root move use the slots under this one.
    const int slot = depth - 1;
    MMove moves[chess::kMaxListMoves];
    const int count = chess.find_allmove(moves, 0, side);
    for (int i = 0; i < count; ++i) {
        const MMove& move = moves[i];
        const bool bPromotes = is_promotion(g_pan, move);
        chess.s_passrcast(slot);
        chess.do_move(g_pan, move, true);
        const std::size_t before = lines.size();
        if (!chess.is_check(other_color(side)))
            append_perft_lines(chess, move, bPromotes, side, depth, game.bottom_color(), lines);
        chess.undo_move(g_pan, move, slot);
        // A root move counted only in part is left out.
        if (chess.stop_requested()) {
            lines.resize(before);
            break;
        }
    }
    control.end();
    chess.clear_stop();
    return lines;
}

ComputerMove computer_move(const UciGame& game, UciGame& search, const SearchLimits& limits, SearchControl& control)
{
    const int level = limits.m_nLevel;
    const int plies = limits.m_nPlies;
    const std::string fen = game.fen();
    const int side = game.side_to_move();
    set_up_for_search(search, fen, side);
    MChess& chess = search.engine();
    chess.set_search_threads(thread_count(limits.m_nThreads));
    // The engine keeps the last go's depth.
    chess.m_nFixedPlies = 0;
    chess.set_horizon(level);
    const int deepest = plies > 0 ? std::max(plies, kLeastPlies) : kPliesWithoutHorizon - chess.m_nLeafPly;
    ComputerMove result;
    // Without a legal move every depth is searched at once.
    result.m_nPlies = result.m_nDeepestPlies = deepest;
    if (chess::perft(chess, side, 1) != 0) {
        // The first search is short and never stopped: there is always a
        // move. The engine still holds the stop that ended the last go.
        chess.clear_stop();
        result = search_top_side(search, fen, side, level, kLeastPlies);
        // Nodes and time count every search of this go.
        std::int64_t nodes = result.m_nNodes;
        double milliseconds = result.m_fMilliseconds;
        for (int depth = kLeastPlies + 1; depth <= deepest && control.begin(chess); ++depth) {
            ComputerMove deeper = search_top_side(search, fen, side, level, depth);
            control.end();
            nodes += deeper.m_nNodes;
            milliseconds += deeper.m_fMilliseconds;
            if (chess.stop_requested())
                break;
            result = std::move(deeper);
        }
        result.m_nNodes = nodes;
        result.m_fMilliseconds = milliseconds;
    }
    game.restore_board();
    return result;
}

}  // namespace uci
