// Time per computer move at each level, on one thread and on the most
// threads, over two sets of positions: the suite below (openings,
// middlegames with many captures, endgames, games the computer has nearly
// won, where every level searches 7 plies) and positions from random games
// in which the side to move has taken 12 or more pieces, made afresh from a
// fixed seed. Beside them, in the same run, Stockfish's time for "go depth
// 10" on the same positions and both engines' perft speed, when
// /usr/games/stockfish is there (the columns are left out without it). Ends
// with how long a stopped search takes to return.
//
// --quick times every move once instead of taking the median of three.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chess/fen.h"
#include "chess/mchess.h"
#include "chess/perft.h"

namespace {

// Times the chess engine's moves, perft and stop latency, and prints a table for each set of
// positions and for perft. In main each SetTimes starts with its positions, time_set fills in the
// times and print_set reads them back, so every vector of times runs parallel to m_positions. A
// single Stockfish process, held in an optional, serves both the move times and perft; an empty
// optional means its columns are skipped. An MChess is reused from one search to the next, so the
// position has to be set again before each timed play_ai.
struct SuitePosition {
    std::string m_szName;
    std::string m_szFen;
};

// The computer plays the side to move.
const SuitePosition kSuite[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"after-e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"italian", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"sicilian", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
    {"queens-gambit", "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2"},
    {"ruy-lopez", "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"giuoco-piano", "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"},
    {"symmetric", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
    {"pawn-on-d7", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {"open-centre", "r1b2rk1/pp3ppp/2n5/q7/3P4/2P2N2/P4PPP/R2QKB1R w KQ - 0 12"},
    {"queens-on", "2r2rk1/pp3ppp/2n1b3/q7/3P4/P1P1BN2/4QPPP/R4RK1 b - - 0 16"},
    {"thirteen-taken", "r4rk1/pp3ppp/8/3q4/3P4/8/PP3PPP/R2Q1RK1 w - - 0 18"},
    {"rook-and-pawns", "2r3k1/p4ppp/8/8/8/8/P4PPP/2R3K1 w - - 0 1"},
    {"pawn-endgame", "8/p4pk1/1p4p1/8/8/1P4P1/P4PK1/8 w - - 0 1"},
    {"rook-endgame", "8/5pk1/6p1/8/8/6P1/r4PK1/1R6 w - - 0 40"},
    {"queen-endgame", "4q1k1/5p2/6p1/8/7P/8/6P1/4Q1K1 w - - 0 1"},
    {"position-3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"queen-against-rook", "6k1/5ppp/8/8/8/2q5/6PP/1R4K1 b - - 0 1"},
    {"rook-and-knight", "3r2k1/6pp/8/8/8/2N5/5PPP/3R2K1 w - - 0 1"},
    {"bishop-knight", "8/3k4/2n5/8/3B4/4K3/8/8 w - - 0 1"},
    {"queen-alone", "8/8/8/4k3/8/8/4K3/4Q3 w - - 0 1"},
    {"king-pawn", "8/8/4k3/8/2K5/8/3P4/8 w - - 0 1"},
    // The computer has taken 12 or more and still has much of its army: 7 plies.
    {"army-against-rook", "r5k1/6pp/8/8/8/2N1B3/PP1Q1PPP/R4RK1 w - - 0 1"},
    {"army-against-rook-2", "2r3k1/6p1/7p/8/3Q4/2NBB3/PP3PPP/R4RK1 w - - 0 1"},
    {"army-against-king", "8/8/3k4/8/8/2NBBN2/PP1Q1PPP/R3R1K1 w - - 0 1"},
    {"queen-and-rooks", "6k1/5p2/6p1/8/8/1Q3N2/PP2RPPP/2R3K1 w - - 0 1"},
    {"army-against-queen-rook-bishop", "r3k3/3q4/8/3b4/8/2NBBN2/PPPQ1PPP/R4RK1 w q - 0 1"},
    {"army-against-queen-rook", "3qk3/4r3/8/8/8/2NBBN2/PPPQ1PPP/R4RK1 w - - 0 1"},
    {"army-against-castled-rook", "2kr4/8/8/8/8/2N2N2/PPPBBPPP/R2QK2R w KQ - 0 1"},
    {"army-against-pawn", "4k3/4p3/8/8/8/2NB1N2/PPP1QPPP/R1B2RK1 w - - 0 1"},
    {"army-against-three-pawns", "6k1/5ppp/8/8/8/2NBBN2/PPPQ1PPP/R4RK1 w - - 0 1"},
    {"black-army-against-king", "r1bqk2r/pppp1ppp/2n2n2/4p3/8/8/3K4/8 b kq - 0 1"},
    {"black-army-against-queen", "rnb1kbnr/ppp2ppp/8/8/8/8/4Q3/4K3 b kq - 0 1"},
    {"black-army-against-rook-pawns", "r2qkb1r/ppp2ppp/2n1bn2/8/8/8/P6P/R3K3 b Qkq - 0 1"},
    {"black-army-queen-out", "r1b1k2r/pp1n1ppp/2p2n2/q7/8/8/8/6K1 b kq - 0 1"},
    {"army-uncastled-against-king", "4k3/8/8/8/8/5N2/PPPPBPPP/RNBQK2R w KQ - 0 1"},
    {"whole-army-against-king", "7k/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1"},
    {"army-against-rook-on-file", "3k4/3r4/8/8/8/8/PPP2PPP/RNB1KBNR w KQ - 0 1"},
};

constexpr int kRandomPositionCount = 30;
constexpr std::uint32_t kRandomSeed = 20240305;
// The side to move has taken this many: the opponent keeps 4 pieces at most.
constexpr int kRandomTakes = 12;
// A random game that has not produced a position after this many plies is dropped, so no single
// game can run on without end.
constexpr int kRandomGamePlies = 400;
// Perft runs this many times even with --quick, which only lowers the repeats for the move times.
constexpr int kRepeats = 3;
constexpr int kStockfishDepth = 10;

// A constant in place of the time of day: time_set installs it as m_pSeedClock, so whatever the
// engine seeds from that clock starts alike in each run.
std::time_t fixed_clock() { return 1; }

using Clock = std::chrono::steady_clock;
// Milliseconds with their fraction, since a fast move may take less than one. The steady clock is
// not moved by changes to the system time.
double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Takes its own copy because it sorts, and callers such as print_set still need the original order
// to match times to positions. With an even count it returns the upper of the two middle values:
// {1, 2, 3, 4} gives index 2, so 3.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bottom colour that puts the side to move of fen at the top, where the computer plays.
int computer_at_top(MChess& chess, std::string_view fen)
{
    // The position is set up here only to learn who moves; the white bottom is provisional. With
    // White to move the result is Black, which puts White at the top. The board is left in this
    // provisional setup, so callers run set_fen again with the returned colour before searching.
    const chess::FenSetup probe = chess::set_fen(chess, fen, chess::kWhite);
    return chess::other_color(probe.m_nSideToMove);
}

// Every legal move of color on g_pan, as the game screen finds them.
std::vector<MMove> legal_moves(MChess& chess, int color)
{
    std::vector<MMove> moves;
    for (int row = 0; row < chess::kBoardSize; ++row) {
        for (int col = 0; col < chess::kBoardSize; ++col) {
            if (g_pan[row][col].m_nColor != color)
                continue;
            int rows[chess::kMaxPieceMoves];
            int cols[chess::kMaxPieceMoves];
            // Candidate j is spread over rows[j], cols[j] and m_candMove[j]. is_move_check decides
            // which of them count as legal, and the move is copied out before the scan goes on to
            // the next piece.
            const int count = chess.find_all_move(rows, cols, row, col, nullptr, 0);
            for (int j = 0; j < count; ++j)
                if (chess.is_move_check(row, col, rows[j], cols[j]))
                    moves.push_back(chess.m_candMove[j]);
        }
    }
    return moves;
}

// Random games from the initial position, each played until the side to move
// has taken kRandomTakes pieces; games that end first are dropped. Moves are
// drawn uniformly among the legal ones from one fixed seed, so every run
// gets the same positions.
std::vector<SuitePosition> random_game_positions()
{
    // One generator runs through all the games, so a dropped game still uses up draws and the next
    // one differs from it. The standard fixes mt19937's output for a given seed, and taking the
    // remainder directly avoids a library distribution, whose results may vary between
    // implementations.
    std::mt19937 random(kRandomSeed);
    MChess chess;
    std::vector<SuitePosition> positions;
    // Counts positions kept, not games played: games go on until enough of them have reached the
    // capture count.
    while (static_cast<int>(positions.size()) < kRandomPositionCount) {
        chess.init_ready(chess::kWhite, chess::kBlack);
        int side = chess::kWhite;
        for (int ply = 0; ply < kRandomGamePlies; ++ply) {
            const std::vector<MMove> moves = legal_moves(chess, side);
            if (moves.empty() || chess.m_bDrawMaterial)
                break;
            const MMove& move = moves[random() % moves.size()];
            int rows[chess::kMaxPieceMoves];
            int cols[chess::kMaxPieceMoves];
            // legal_moves ended its scan on whichever piece came last, so the candidates are found
            // again for the chosen piece before is_move and set_move play it.
            chess.find_all_move(rows, cols, move.m_nFromRow, move.m_nFromCol, nullptr, 0);
            chess.is_move(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol);
            chess.set_move(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol);
            // A promotion is completed at once, and with a queen each time, so that the next ply
            // starts from a finished move.
            if (chess.m_bPromote)
                chess.after_promotion(chess::kQueen);
            // From here side is the player about to move, and the captures tested are that
            // player's. If White, at the bottom, makes its twelfth capture on ply 60, the test
            // after that ply looks at Black's count; White's is seen after ply 61, once Black has
            // replied.
            side = chess::other_color(side);
            const int takes = side == chess::kWhite ? chess.m_nBottomTakes : chess.m_nTopTakes;
            // Positions where the game has just ended are left out, as the computer would have no
            // move to search for.
            if (takes >= kRandomTakes && !chess.m_bMate && !chess.m_bStalemate && !chess.m_bDrawMaterial) {
                positions.push_back({"random-" + std::to_string(positions.size() + 1), chess::get_fen(chess, side)});
                break;
            }
        }
    }
    return positions;
}

// Stockfish over a pipe, one thread, a fresh hash for each position.
class Stockfish {
public:
    static constexpr const char* kPath = "/usr/games/stockfish";

    static std::optional<Stockfish> start()
    {
        // Checked before anything is created, so a machine without Stockfish gets an empty
        // optional and no child process.
        if (access(kPath, X_OK) != 0)
            return std::nullopt;
        // In each pair, index 0 is the end to read from and index 1 the end to write to.
        int toEngine[2];
        int fromEngine[2];
        if (pipe(toEngine) != 0 || pipe(fromEngine) != 0)
            return std::nullopt;
        const pid_t pid = fork();
        if (pid < 0)
            return std::nullopt;
        if (pid == 0) {
            dup2(toEngine[0], STDIN_FILENO);
            dup2(fromEngine[1], STDOUT_FILENO);
            // The child drops the ends that belong to the parent. If it kept the writing end of
            // its own input, it would not see end of file when the parent closes its side.
            close(toEngine[1]);
            close(fromEngine[0]);
            execl(kPath, kPath, static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the flushing of stdio buffers copied from
            // the parent, which would otherwise print pending text twice.
            _exit(127);
        }
        close(toEngine[0]);
        // If the parent kept this writing end open, its reads would not reach end of file after
        // the engine exits, and wait_for would block instead of returning false.
        close(fromEngine[1]);
        // From here the object owns the process and both streams, so the early return below also
        // shuts the engine down through the destructor.
        Stockfish engine(pid, fdopen(toEngine[1], "w"), fdopen(fromEngine[0], "r"));
        engine.send("uci\nsetoption name Threads value 1\nsetoption name Hash value 16\n");
        if (!engine.wait_for("uciok"))
            return std::nullopt;
        return engine;
    }

    // Moving hands over the process and leaves the source with a pid of -1, which its destructor
    // takes as nothing to do. Without that, the local in start would send quit and close the
    // streams the returned engine still uses.
    Stockfish(Stockfish&& other) noexcept : m_nPid(other.m_nPid), m_pIn(other.m_pIn), m_pOut(other.m_pOut)
    {
        other.m_nPid = -1;
        other.m_pIn = other.m_pOut = nullptr;
    }

    ~Stockfish()
    {
        if (m_nPid < 0)
            return;
        // The engine is asked to quit before its input closes, and waitpid comes last to collect
        // the process so that it does not linger as a zombie.
        send("quit\n");
        std::fclose(m_pIn);
        std::fclose(m_pOut);
        waitpid(m_nPid, nullptr, 0);
    }

    // The median time of "go depth N" from go to bestmove in milliseconds, or negative when Stockfish fails.
    double depth_ms(std::string_view fen, int repeats)
    {
        std::vector<double> times;
        for (int run = 0; run < repeats; ++run) {
            // Runs before the clock starts and again for each repeat, so neither the setup nor
            // results left in the hash by the previous run affect the time.
            if (!set_position(fen))
                return -1;
            const auto start = Clock::now();
            send("go depth " + std::to_string(kStockfishDepth) + "\n");
            if (!wait_for("bestmove"))
                return -1;
            times.push_back(ms_since(start));
        }
        return median(times);
    }

    // Nodes per second of "go perft depth", or negative when Stockfish fails.
    double perft_nps(std::string_view fen, int depth, std::uint64_t& nodes)
    {
        if (!set_position(fen))
            return -1;
        const auto start = Clock::now();
        send("go perft " + std::to_string(depth) + "\n");
        std::string line;
        if (!wait_for("Nodes searched", &line))
            return -1;
        const double ms = ms_since(start);
        // The line has the form "Nodes searched: 4865609". What follows the colon begins with a
        // space, which stoull skips, and it stops at the newline.
        nodes = std::stoull(line.substr(line.find(':') + 1));
        return static_cast<double>(nodes) / ms * 1000;
    }

private:
    Stockfish(pid_t pid, std::FILE* in, std::FILE* out) : m_nPid(pid), m_pIn(in), m_pOut(out) {}

    bool set_position(std::string_view fen)
    {
        // isready goes last because readyok is only answered once the commands before it have been
        // handled.
        send("ucinewgame\nposition fen " + std::string(fen) + "\nisready\n");
        return wait_for("readyok");
    }

    void send(const std::string& text)
    {
        std::fputs(text.c_str(), m_pIn);
        // A stream on a pipe is fully buffered, so without the flush a command could stay in this
        // process while wait_for blocks on a reply to it.
        std::fflush(m_pIn);
    }

    // Reads and discards lines until one starts with word, which is how the info lines before
    // bestmove are passed over. It blocks until then and returns false only when the stream ends.
    // found receives the whole line, newline included.
    bool wait_for(std::string_view word, std::string* found = nullptr)
    {
        char line[4096];
        while (std::fgets(line, sizeof line, m_pOut) != nullptr) {
            if (std::string_view(line).starts_with(word)) {
                if (found != nullptr)
                    *found = line;
                return true;
            }
        }
        return false;
    }

    pid_t m_nPid;
    std::FILE* m_pIn;
    std::FILE* m_pOut;
};

// The order matters: print_set takes index 0 as the single-thread times and index 1 as those of
// the most threads.
constexpr int kThreadCounts[] = {1, chess::kMaxSearchThreads};
constexpr int kThreadWays = static_cast<int>(std::size(kThreadCounts));

// One set of positions: the time of each move by thread count, level and position.
struct SetTimes {
    std::string m_szName;
    std::vector<SuitePosition> m_positions;
    // Indexed by place in kThreadCounts, then by level from 0, then by position in the order of
    // m_positions.
    std::vector<double> m_fMove[kThreadWays][chess::kAiLevelCount];
    // Stays empty when there is no Stockfish, and print_set decides from that whether to print its
    // columns.
    std::vector<double> m_fStockfish;
};

// The position is restored before each run and outside the timed span, so each repeat searches the
// same board and only play_ai is measured.
double time_move(MChess& chess, const SuitePosition& position, int level, int repeats)
{
    const int bottom = computer_at_top(chess, position.m_szFen);
    std::vector<double> times;
    for (int run = 0; run < repeats; ++run) {
        chess::set_fen(chess, position.m_szFen, bottom);
        const auto start = Clock::now();
        chess.play_ai(level);
        times.push_back(ms_since(start));
    }
    return median(times);
}

void time_set(SetTimes& set, std::optional<Stockfish>& stockfish, int repeats)
{
    MChess chess;
    // Set before the first search so that all the moves timed below use the fixed clock.
    chess.m_pSeedClock = fixed_clock;
    for (int way = 0; way < kThreadWays; ++way) {
        chess.set_search_threads(kThreadCounts[way]);
        for (int level = 0; level < chess::kAiLevelCount; ++level)
            for (const SuitePosition& position : set.m_positions)
                set.m_fMove[way][level].push_back(time_move(chess, position, level, repeats));
    }
    // Stockfish's search depends on neither our level nor our thread count, so one time per
    // position serves the whole table.
    if (stockfish)
        for (const SuitePosition& position : set.m_positions)
            set.m_fStockfish.push_back(stockfish->depth_ms(position.m_szFen, repeats));
}

// The index rather than the value, so that the caller can also look up the position's name or its
// time in another column. Of equal times the first wins. The list must not be empty, since callers
// use the result as an index at once.
std::size_t worst_index(const std::vector<double>& times)
{
    return static_cast<std::size_t>(std::max_element(times.begin(), times.end()) - times.begin());
}

void print_set(const SetTimes& set)
{
    std::printf("\n== %s (%zu positions), milliseconds per computer move ==\n", set.m_szName.c_str(), set.m_positions.size());
    const bool stockfish = !set.m_fStockfish.empty();
    const double stockfishWorst = stockfish ? set.m_fStockfish[worst_index(set.m_fStockfish)] : 0;
    if (stockfish)
        std::printf("Stockfish go depth %d, one thread: median %.2f, worst %.2f (%s)\n", kStockfishDepth,
                    median(set.m_fStockfish), stockfishWorst,
                    set.m_positions[worst_index(set.m_fStockfish)].m_szName.c_str());
    std::printf("%-5s %8s %8s %8s %8s %9s %9s  %s\n", "level", "T1 med", "T1 worst", "T4 med", "T4 worst", "T4/T1 @w",
                "T1w/SFw", "T1 worst position");
    for (int level = 0; level < chess::kAiLevelCount; ++level) {
        const std::vector<double>& one = set.m_fMove[0][level];
        const std::vector<double>& four = set.m_fMove[1][level];
        const std::size_t worst = worst_index(one);
        // The ratio compares both thread counts on the same position, the slowest for one thread,
        // not each one's own worst. With one thread at {10, 40} and the most threads at {15, 12},
        // the T4 worst is 15 but the ratio is 12 / 40 = 0.30. Levels are counted from 0 in the
        // code and printed from 1.
        std::printf("%-5d %8.2f %8.2f %8.2f %8.2f %9.2f", level + 1, median(one), one[worst], median(four),
                    four[worst_index(four)], four[worst] / one[worst]);
        if (stockfish)
            std::printf(" %9.2f", one[worst] / stockfishWorst);
        else
            std::printf(" %9s", "-");
        std::printf("  %s\n", set.m_positions[worst].m_szName.c_str());
    }
}

struct PerftPosition {
    const char* m_szName;
    std::string_view m_szFen;
    int m_nDepth;
};

constexpr PerftPosition kPerftPositions[] = {
    {"initial", chess::kStartFen, 5},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
    {"position-3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6},
};

void print_perft(std::optional<Stockfish>& stockfish)
{
    std::printf("\n== perft, nodes per second ==\n%-12s %6s %12s %12s %12s %7s\n", "position", "depth", "nodes", "Tidemark",
                "Stockfish", "ratio");
    MChess chess;
    for (const PerftPosition& position : kPerftPositions) {
        // White sits at the bottom whoever moves, and the side to move is passed to perft
        // separately. The board is set up once for all the repeats, so they count the same tree
        // only as long as perft leaves the position as it found it.
        const chess::FenSetup setup = chess::set_fen(chess, position.m_szFen, chess::kWhite);
        std::vector<double> times;
        std::uint64_t nodes = 0;
        for (int run = 0; run < kRepeats; ++run) {
            const auto start = Clock::now();
            nodes = chess::perft(chess, setup.m_nSideToMove, position.m_nDepth);
            times.push_back(ms_since(start));
        }
        // Nodes over milliseconds, times 1000: 5,000,000 nodes in a median of 250 ms make
        // 20,000,000 a second.
        const double ours = static_cast<double>(nodes) / median(times) * 1000;
        std::uint64_t theirNodes = 0;
        // Measured once, not as a median. A missing engine and a failed run both give a negative
        // value, which prints as dashes below.
        const double theirs = stockfish ? stockfish->perft_nps(position.m_szFen, position.m_nDepth, theirNodes) : -1;
        std::printf("%-12s %6d %12llu %12.0f", position.m_szName, position.m_nDepth, static_cast<unsigned long long>(nodes), ours);
        if (theirs > 0)
            std::printf(" %12.0f %7.2f%s\n", theirs, ours / theirs, theirNodes == nodes ? "" : "  (node counts differ)");
        else
            std::printf(" %12s %7s\n", "-", "-");
    }
}

// The slowest move of the suite on the plain algorithm.
constexpr std::string_view kSlowestFen = "r3k3/3q4/8/3b4/8/2NBBN2/PPPQ1PPP/R4RK1 w q - 0 1";

// From the stop request to play_ai's return, with the slowest search of the
// suite running on every thread.
void print_stop_latency()
{
    constexpr int kRuns = 20;
    MChess chess;
    const int bottom = computer_at_top(chess, kSlowestFen);
    std::vector<double> latencies;
    for (int run = 0; run < kRuns; ++run) {
        // Each run ends with a stop request, which has to be withdrawn before the next search or
        // that one would be told to stop from the start.
        chess.clear_stop();
        chess::set_fen(chess, kSlowestFen, bottom);
        Clock::time_point stopped;
        // play_ai blocks this thread, so the request must come from another one. The 20 ms pause
        // gives the search time to get going.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Noted just before the request, so the latency includes the call to stop_search
            // itself.
            stopped = Clock::now();
            chess.stop_search();
        });
        chess.play_ai(0);
        // Taken before the join, so waiting for the helper thread to finish is not counted. The
        // join must still come before stopped is read, as it is what makes the other thread's
        // write visible here.
        const auto returned = Clock::now();
        stopper.join();
        latencies.push_back(std::chrono::duration<double, std::milli>(returned - stopped).count());
    }
    std::printf("\nstop to return, %d runs: median %.3f ms, worst %.3f ms\n", kRuns, median(latencies),
                *std::max_element(latencies.begin(), latencies.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    // Only the first argument is looked at; anything else is ignored and the full run is made.
    const bool quick = argc > 1 && std::string_view(argv[1]) == "--quick";
    const int repeats = quick ? 1 : kRepeats;
    // Started once and kept until main returns, when the destructor ends the process.
    std::optional<Stockfish> stockfish = Stockfish::start();
    if (!stockfish)
        std::printf("(no %s: no Stockfish columns)\n", Stockfish::kPath);
    SetTimes sets[] = {{"suite", {std::begin(kSuite), std::end(kSuite)}, {}, {}},
                       {"random games, side to move has taken 12+", random_game_positions(), {}, {}}};
    for (SetTimes& set : sets) {
        time_set(set, stockfish, repeats);
        print_set(set);
        // Shows each table as soon as it is done, even when the output goes to a file or a pipe
        // and would otherwise be held in the buffer.
        std::fflush(stdout);
    }
    std::printf("\n(T4/T1 @w: four threads' time on one thread's worst position over one thread's;"
                " T1w/SFw: one thread's worst over Stockfish's worst)\n");
    print_perft(stockfish);
    print_stop_latency();
    return 0;
}
