// Move generation speed: perft nodes per second on the standard positions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "chess/fen.h"
#include "chess/mchess.h"
#include "chess/perft.h"

namespace {

struct PerftPosition {
    std::string_view m_szFen;
    int m_nDepth;
    std::uint64_t m_nNodes;
};

constexpr PerftPosition kInitial = {chess::kStartFen, 5, 4865609};
constexpr PerftPosition kKiwipete = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603};

// Loads the position once, counts its nodes in each iteration and fails the run when the last
// count differs from the known one.
void run_perft(benchmark::State& state, const PerftPosition& position, int bottomColor)
{
    // Shared by all runs in the process; set_fen loads the position anew for each.
    static MChess chess;
    const chess::FenSetup setup = chess::set_fen(chess, position.m_szFen, bottomColor);
    if (!setup.m_bOk) {
        state.SkipWithError(setup.m_strError.c_str());
        return;
    }
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        // The position is not loaded again between iterations, so the count stays right only if
        // perft leaves the board as it found it.
        nodes = chess::perft(chess, setup.m_nSideToMove, position.m_nDepth);
        benchmark::DoNotOptimize(nodes);
    }
    if (nodes != position.m_nNodes)
        state.SkipWithError("wrong node count");
    // The library multiplies by the iterations and divides by the time: 10 iterations of 4865609
    // nodes in 0.5 s show as about 97 million per second.
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PerftInitialDepth5(benchmark::State& state) { run_perft(state, kInitial, static_cast<int>(state.range(0))); }
void BM_PerftKiwipeteDepth4(benchmark::State& state) { run_perft(state, kKiwipete, static_cast<int>(state.range(0))); }

// The argument is the bottom colour: 0 white, 6 black.
BENCHMARK(BM_PerftInitialDepth5)->Arg(chess::kWhite)->Arg(chess::kBlack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftKiwipeteDepth4)->Arg(chess::kWhite)->Arg(chess::kBlack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
