// Milliseconds per computer move on a fixed set of positions, one line per
// position: built for the desktop and for the browser, so that the two can
// be set side by side (bench/web/run). Usage: search_times [LEVEL 0-4]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "chess/fen.h"
#include "chess/mchess.h"

namespace {

struct Position {
    const char* m_szName;
    std::string_view m_szFen;
};

// Openings and middlegames, where the computer thinks longest; it plays the
// side to move.
constexpr Position kPositions[] = {
    {"after-e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"italian", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"sicilian", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
    {"queens-gambit", "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"giuoco-piano", "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"},
    {"open-centre", "r1b2rk1/pp3ppp/2n5/q7/3P4/2P2N2/P4PPP/R2QKB1R w KQ - 0 12"},
    {"queens-on", "2r2rk1/pp3ppp/2n1b3/q7/3P4/P1P1BN2/4QPPP/R4RK1 b - - 0 16"},
};
constexpr int kRepeats = 3;
constexpr int kDefaultLevel = chess::kAiLevelCount - 1;  // the strongest, which thinks longest

std::time_t fixed_clock() { return 1; }

}  // namespace

int main(int argc, char** argv)
{
    const int level = argc > 1 ? std::clamp(std::atoi(argv[1]), 0, chess::kAiLevelCount - 1) : kDefaultLevel;
    MChess chess;
    // The machine's own thread count, as the game takes it.
    chess.m_pSeedClock = fixed_clock;
    for (const Position& position : kPositions) {
        const chess::FenSetup probe = chess::set_fen(chess, position.m_szFen, chess::kWhite);
        const int bottom = chess::other_color(probe.m_nSideToMove);
        std::vector<double> times;
        for (int i = 0; i < kRepeats; ++i) {
            chess::set_fen(chess, position.m_szFen, bottom);
            const auto start = std::chrono::steady_clock::now();
            chess.play_ai(level);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %.1f\n", position.m_szName, times[kRepeats / 2]);
    }
    return 0;
}
