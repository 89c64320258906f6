// Time per computer move at each level over openings, middlegames with many
// captures, endgames and games the computer has nearly won (12 or more
// captures, where every level searches 7 plies), on one thread and on the
// most threads; prints the median and worst time per level, and beside them
// Stockfish's time for "go depth 10" on the same positions when
// /usr/games/stockfish is there (never needed: the column is left out
// without it). Also times how long a stopped search takes to return.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chess/fen.h"
#include "chess/mchess.h"

namespace {

struct SuitePosition {
    const char* m_szName;
    std::string_view m_szFen;
};

// The computer plays the side to move.
constexpr SuitePosition kSuite[] = {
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

// The same time at each call, so that what is seeded from it repeats from run to run.
std::time_t fixed_clock() { return 1; }

// The bottom colour that puts the side to move of fen at the top, where the computer plays.
int computer_at_top(MChess& chess, std::string_view fen)
{
    // The first load serves just to learn the side to move. It leaves the board with white at the
    // bottom, so callers load the fen again with the colour returned. With black to move that is
    // white, which puts black at the top.
    const chess::FenSetup probe = chess::set_fen(chess, fen, chess::kWhite);
    return chess::other_color(probe.m_nSideToMove);
}

// Times play_ai from one position at one level; each iteration is a single computer move.
void run_move(benchmark::State& state, const SuitePosition& position, int level, int threads)
{
    // One board serves all these benchmarks and keeps its settings between them, so the clock and
    // the thread count are set at each call.
    static MChess chess;
    chess.m_pSeedClock = fixed_clock;
    chess.set_search_threads(threads);
    const int bottom = computer_at_top(chess, position.m_szFen);
    for (auto _ : state) {
        // The position is loaded again with the clock paused, so that each timed move starts from
        // the same board.
        state.PauseTiming();
        const chess::FenSetup setup = chess::set_fen(chess, position.m_szFen, bottom);
        state.ResumeTiming();
        if (!setup.m_bOk) {
            state.SkipWithError(setup.m_strError.c_str());
            break;
        }
        chess.play_ai(level);
    }
    // Read after the loop, so it describes the last search. A leaf at ply 1 means 7 plies, one at
    // ply 4 means 4.
    state.counters["plies"] = 8 - chess.m_nLeafPly;
}

// The slowest move of the suite on the plain algorithm.
constexpr std::string_view kSlowestFen = "r3k3/3q4/8/3b4/8/2NBBN2/PPPQ1PPP/R4RK1 w q - 0 1";

// From the stop request to play_ai's return, with the slowest search of the
// suite running on every thread.
void run_stop(benchmark::State& state)
{
    static MChess chess;
    // The result is dereferenced directly, so kSlowestFen must equal the text of one kSuite entry
    // character for character.
    const SuitePosition& slowest = *std::find_if(std::begin(kSuite), std::end(kSuite), [](const SuitePosition& position) {
        return position.m_szFen == kSlowestFen;
    });
    const int bottom = computer_at_top(chess, slowest.m_szFen);
    double worst = 0;
    for (auto _ : state) {
        // Withdraws the stop request of the previous iteration, which would otherwise still stand
        // when this search begins.
        chess.clear_stop();
        chess::set_fen(chess, slowest.m_szFen, bottom);
        std::chrono::steady_clock::time_point stopped;
        // The 20 ms let the search get under way. It has to run longer than that for the latency
        // to mean anything. The time is taken just before the request, so the request itself is
        // part of the latency.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stopped = std::chrono::steady_clock::now();
            chess.stop_search();
        });
        chess.play_ai(0);
        // Taken before the join, so that the end of the stopper thread is not measured. `stopped`
        // is written by that thread and may be read only once the join has returned.
        const auto returned = std::chrono::steady_clock::now();
        stopper.join();
        const double latency = std::chrono::duration<double, std::milli>(returned - stopped).count();
        worst = std::max(worst, latency);
        // The library wants seconds: a latency of 1.5 ms is passed as 0.0015.
        state.SetIterationTime(latency / 1000);
    }
    state.counters["worst_ms"] = worst;
}

// Stockfish over a pipe: "go depth 10" on each position, one thread, a fresh
// hash each time; the time from "go" to "bestmove".
class Stockfish {
public:
    static constexpr const char* kPath = "/usr/games/stockfish";
    // Odd, so that the median is one of the measured runs.
    static constexpr int kRepeats = 3;

    // Starts the engine with its standard input and output on two pipes and waits for its
    // greeting. The result is empty when the program is not there or does not answer.
    static std::optional<Stockfish> start()
    {
        if (access(kPath, X_OK) != 0)
            return std::nullopt;
        // In each pair, element 0 is the end to read from and element 1 the end to write to.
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
            // The child drops the parent's ends. If it kept the write end of its own input, it
            // would never see that input end when the parent closes its side.
            close(toEngine[1]);
            close(fromEngine[0]);
            execl(kPath, kPath, static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves out the exit handlers and the buffered
            // output copied from the parent. The pipe then closes, wait_for sees the end of the
            // output and start returns nothing.
            _exit(127);
        }
        // The parent drops the child's ends. With fromEngine[1] still open here, fgets would wait
        // for ever once the engine has died.
        close(toEngine[0]);
        close(fromEngine[1]);
        // From here on the object owns the process and both streams, so the early return below
        // also ends and reaps the child.
        Stockfish engine(pid, fdopen(toEngine[1], "w"), fdopen(fromEngine[0], "r"));
        engine.send("uci\nsetoption name Threads value 1\nsetoption name Hash value 16\n");
        if (!engine.wait_for("uciok"))
            return std::nullopt;
        // Moves the engine into the optional; the local object is then destroyed without touching
        // the process.
        return engine;
    }

    // Takes over the process and marks the source with pid -1, which makes its destructor return
    // at once. Otherwise the engine would be told to quit and its streams closed twice.
    Stockfish(Stockfish&& other) noexcept : m_nPid(other.m_nPid), m_pIn(other.m_pIn), m_pOut(other.m_pOut)
    {
        other.m_nPid = -1;
        other.m_pIn = other.m_pOut = nullptr;
    }

    ~Stockfish()
    {
        if (m_nPid < 0)
            return;
        // "quit" has to go out before the stream closes, and the wait comes last, when the engine
        // has been told to end and its input is closed.
        send("quit\n");
        std::fclose(m_pIn);
        std::fclose(m_pOut);
        waitpid(m_nPid, nullptr, 0);
    }

    // The median of a few runs in milliseconds, or a negative number when Stockfish fails.
    double depth_10_ms(std::string_view fen)
    {
        std::vector<double> times;
        for (int run = 0; run < kRepeats; ++run) {
            // "ucinewgame" makes each run start afresh. "readyok" comes once the engine has dealt
            // with the commands before it, so their cost stays out of the measured time.
            send("ucinewgame\nposition fen " + std::string(fen) + "\nisready\n");
            if (!wait_for("readyok"))
                return -1;
            const auto start = std::chrono::steady_clock::now();
            send("go depth 10\n");
            if (!wait_for("bestmove"))
                return -1;
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        // With three runs this is index 1: 12, 10 and 11 ms give 11.
        return times[times.size() / 2];
    }

private:
    Stockfish(pid_t pid, std::FILE* in, std::FILE* out) : m_nPid(pid), m_pIn(in), m_pOut(out) {}

    // Without the flush the command could stay in the stream's buffer while wait_for blocks on an
    // answer to it.
    void send(const std::string& text)
    {
        std::fputs(text.c_str(), m_pIn);
        std::fflush(m_pIn);
    }

    // Reads and drops lines until one starts with `word`; false when the output ends first. There
    // is no time limit. A line over 4095 characters arrives in pieces, each tested as a line of
    // its own.
    bool wait_for(std::string_view word)
    {
        char line[4096];
        while (std::fgets(line, sizeof line, m_pOut) != nullptr)
            if (std::string_view(line).starts_with(word))
                return true;
        return false;
    }

    pid_t m_nPid;
    std::FILE* m_pIn;
    std::FILE* m_pOut;
};

// Collects the time of every move and adds a median and worst line per
// level and thread count, with Stockfish's worst beside them.
class LevelSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // In "play_ai/T1/L0/initial" the marks are at 7 and 10, which gives the key "L0 T1".
            // The level must be a single digit, while the thread count may be longer.
            // "stop_search/slowest" has neither mark and is left out, as are the aggregates of
            // repeated runs.
            const std::string name = run.benchmark_name();
            const std::size_t threads = name.find("/T");
            const std::size_t level = name.find("/L");
            if (threads != std::string::npos && level != std::string::npos && run.run_type == Run::RT_Iteration)
                m_times[name.substr(level + 1, 2) + " " + name.substr(threads + 1, level - threads - 1)].push_back(
                    run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the summary after the last benchmark. Stockfish is started here, so it takes no
    // processor time from the measured searches.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Stays negative when there is no Stockfish or it fails on all positions, and the ratio is
        // then left out. A single failure returns -1 too, which never exceeds this start value.
        double stockfishWorst = -1;
        std::string_view stockfishWorstAt;
        if (std::optional<Stockfish> stockfish = Stockfish::start()) {
            std::printf("\nStockfish go depth 10, one thread:\n");
            for (const SuitePosition& position : kSuite) {
                const double ms = stockfish->depth_10_ms(position.m_szFen);
                std::printf("  %-32s %8.2f ms\n", position.m_szName, ms);
                if (ms > stockfishWorst) {
                    stockfishWorst = ms;
                    stockfishWorstAt = position.m_szName;
                }
            }
            std::printf("  worst %.2f ms (%.*s)\n\n", stockfishWorst, static_cast<int>(stockfishWorstAt.size()),
                        stockfishWorstAt.data());
        } else {
            std::printf("\n(no %s: no Stockfish column)\n\n", Stockfish::kPath);
        }
        for (auto& [key, times] : m_times) {
            // Sorting puts the worst time last. For an even number of times the median taken is
            // the upper of the middle two, the third of four. The keys begin with the level, so
            // the thread counts of one level print next to each other.
            std::sort(times.begin(), times.end());
            std::printf("%s: median %.2f ms, worst %.2f ms over %zu positions", key.c_str(), times[times.size() / 2],
                        times.back(), times.size());
            if (stockfishWorst > 0)
                std::printf("; Stockfish depth 10 worst %.2f ms, ratio %.1f", stockfishWorst, times.back() / stockfishWorst);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const int threads : {1, chess::kMaxSearchThreads}) {
        for (int level = 0; level < chess::kAiLevelCount; ++level) {
            for (const SuitePosition& position : kSuite) {
                const std::string name =
                    "play_ai/T" + std::to_string(threads) + "/L" + std::to_string(level) + "/" + position.m_szName;
                // The lambda runs long after these loops have ended. `position` may be held by
                // reference because it is an element of the static suite; the loop variables are
                // copied.
                benchmark::RegisterBenchmark(name.c_str(), [&position, level, threads](benchmark::State& state) {
                    run_move(state, position, level, threads);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
    // Manual time counts the latency and not the 20 ms sleep before it. The fixed 20 iterations
    // keep the library from choosing a large number on account of such short times.
    benchmark::RegisterBenchmark("stop_search/slowest", run_stop)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // Passed in place of the default reporter; it still prints the usual table through its base
    // class.
    LevelSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
