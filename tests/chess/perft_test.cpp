/*
 * Checks move generation by counting the leaf positions of the full move tree and comparing them
 * with known totals. Each listed position is set up from its FEN with white and then black at the
 * bottom, because pawn directions and the king's column depend on the side; the total must not.
 * Smaller tests cover shallow depths, promotions and refused arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "chess/mchess.h"
#include "chess/perft.h"
#include "test_positions.h"

namespace chess::test {
namespace {

struct PerftCase {
    const char* m_szName;
    std::string_view m_szFen;
    int m_nDepth;
    std::uint64_t m_nNodes;
};

// The standard positions, counted under this engine's rules.
const PerftCase kPerftCases[] = {
    {"Initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"Position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    // A rook promoted on the far corner that moves on, or is captured there,
    // takes no castling right of its own side.
    {"Position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"Position4Mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"Position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"Position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

class PerftTest : public testing::TestWithParam<std::tuple<PerftCase, int>> {
protected:
    MChess m_chess;
};

TEST_P(PerftTest, CountsTheStandardNodes)
{
    const auto& [position, bottom] = GetParam();
    // The FEN decides who moves first, and the count has to start from that side whichever color
    // is at the bottom.
    const int side = set_fen_or_fail(m_chess, position.m_szFen, bottom);
    const Snapshot before = Snapshot::of(m_chess);
    EXPECT_EQ(perft(m_chess, side, position.m_nDepth), position.m_nNodes);
    // A matching total alone could hide a move that was not fully taken back, so the position is
    // compared as well.
    EXPECT_EQ(Snapshot::of(m_chess), before) << describe(Snapshot::of(m_chess));
}

// Seven positions times two orientations give 14 tests. GoogleTest needs unique names of letters,
// digits and underscores, hence the plain position names and the orientation suffix.
INSTANTIATE_TEST_SUITE_P(StandardPositions, PerftTest,
                         testing::Combine(testing::ValuesIn(kPerftCases), testing::Values(kWhite, kBlack)),
                         [](const testing::TestParamInfo<PerftTest::ParamType>& info) {
                             const bool whiteAtBottom = std::get<1>(info.param) == kWhite;
                             return std::string(std::get<0>(info.param).m_szName)
                                 + (whiteAtBottom ? "WhiteAtBottom" : "BlackAtBottom");
                         });

TEST(Perft, ShallowCountsOfTheInitialPosition)
{
    MChess chess;
    chess.init_ready(kWhite, kBlack);
    // Depth 0 counts the position itself, hence 1; depth 2 is 20 moves with 20 replies each, 400.
    const std::uint64_t expected[] = {1, 20, 400, 8902, 197281};
    for (int depth = 0; depth < 5; ++depth)
        EXPECT_EQ(perft(chess, kWhite, depth), expected[depth]) << depth;
}

TEST(Perft, PromotionsCountOncePerPiece)
{
    MChess chess;
    // Each pawn can step or take the knight on b8: 4 promoting moves of 4 pieces each, plus 3 king moves.
    set_fen_or_fail(chess, "1n5k/P1P5/8/8/8/8/8/K7 w - - 0 1", kWhite);
    // 16 promotions and 3 king moves make 19; counting a promotion as one move would give 7.
    EXPECT_EQ(perft(chess, kWhite, 1), 4u * 4 + 3);
}

// Refusal returns 0, which differs from the 1 that a valid depth of 0 gives.
TEST(Perft, RefusesDepthsAndSidesItCannotCount)
{
    MChess chess;
    chess.init_ready(kWhite, kBlack);
    EXPECT_EQ(perft(chess, kWhite, -1), 0u);
    EXPECT_EQ(perft(chess, kWhite, kMaxPerftDepth + 1), 0u);
    EXPECT_EQ(perft(chess, kNoColor, 2), 0u);
}

}  // namespace
}  // namespace chess::test
