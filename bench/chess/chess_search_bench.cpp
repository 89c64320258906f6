// Time per computer move at each level over openings, middlegames with many
// captures and endgames; prints the median and worst time per level at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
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
};

std::time_t fixed_clock() { return 1; }

void run_move(benchmark::State& state, const SuitePosition& position, int level)
{
    static MChess chess;
    chess.m_pSeedClock = fixed_clock;
    const chess::FenSetup probe = chess::set_fen(chess, position.m_szFen, chess::kWhite);
    const int bottom = probe.m_nSideToMove == chess::kWhite ? chess::kBlack : chess::kWhite;
    for (auto _ : state) {
        state.PauseTiming();
        const chess::FenSetup setup = chess::set_fen(chess, position.m_szFen, bottom);
        state.ResumeTiming();
        if (!setup.m_bOk) {
            state.SkipWithError(setup.m_strError.c_str());
            break;
        }
        chess.play_ai(level);
    }
    state.counters["plies"] = 8 - chess.m_nLeafPly;
}

// Collects the time of every run and adds a median and worst line per level.
class LevelSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const std::size_t level = name.find("/L");
            if (level != std::string::npos && run.run_type == Run::RT_Iteration)
                m_times[name.substr(level + 1, 2)].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (auto& [level, times] : m_times) {
            std::sort(times.begin(), times.end());
            std::printf("%s: median %.2f ms, worst %.2f ms over %zu positions\n", level.c_str(), times[times.size() / 2],
                        times.back(), times.size());
        }
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    for (int level = 0; level < chess::kAiLevelCount; ++level) {
        for (const SuitePosition& position : kSuite) {
            const std::string name = "play_ai/L" + std::to_string(level) + "/" + position.m_szName;
            benchmark::RegisterBenchmark(name.c_str(), [&position, level](benchmark::State& state) {
                run_move(state, position, level);
            })->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    LevelSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
