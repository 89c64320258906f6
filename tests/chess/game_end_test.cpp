/*
 * Checks how MChess judges a position once a move is played: check, mate, stalemate and a draw for
 * lack of material as separate flags, and one summed-up value from result_turn. A case loads a
 * FEN, plays moves given as square names, which hold for either side at the bottom, then compares
 * the flags. A promotion is judged again when after_promotion puts the new piece on the board.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "chess/mchess.h"
#include "test_positions.h"

namespace chess::test {
namespace {

constexpr int kBottomColors[] = {kWhite, kBlack};

struct Flags {
    bool m_bCheck;
    bool m_bMate;
    bool m_bStalemate;
    bool m_bDrawMaterial;
};

void expect_flags(const MChess& chess, const Flags& flags)
{
    EXPECT_EQ(chess.m_bCheck, flags.m_bCheck ? 1 : 0) << "check";
    EXPECT_EQ(chess.m_bMate, flags.m_bMate ? 1 : 0) << "mate";
    EXPECT_EQ(chess.m_bStalemate, flags.m_bStalemate ? 1 : 0) << "stalemate";
    EXPECT_EQ(chess.m_bDrawMaterial, flags.m_bDrawMaterial ? 1 : 0) << "draw";
}

struct Case {
    const char* m_szName;
    std::string_view m_szFen;
    std::vector<std::string_view> m_moves;
    Flags m_flags;
    // One value has to stand for four flags: check wins over a material draw, and a material draw
    // alone still counts as kResultPlaying, so callers who care about it must read
    // m_bDrawMaterial.
    int m_nResult;
};

class GameEndTest : public testing::TestWithParam<int> {
protected:
    MChess m_chess;
};

TEST_P(GameEndTest, JudgesThePositionAfterEveryMove)
{
    // Mate leaves the check flag at 0. The en passant pair ends with the same pieces on the same
    // squares, but the double step from e2 lets the f4 pawn take on e3, while the single step from
    // e3 does not, which turns check into mate. For material, one minor piece on each side or two
    // knights is a draw; bishop and knight or two bishops are not.
    const Case cases[] = {
        {"fool's mate", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"f2f3", "e7e5", "g2g4", "d8h4"},
         {false, true, false, false}, kResultMate},
        {"check", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "f7f6", "d1h5"},
         {true, false, false, false}, kResultCheck},
        {"stalemate", "k7/7Q/1K6/8/8/8/8/8 w - - 0 1", {"h7c7"}, {false, false, true, false}, kResultStalemate},
        // The checking pawn can be taken en passant: check, not mate.
        {"only reply en passant", "8/8/R7/5k2/5p1Q/3P1N2/4P3/K7 w - - 0 1", {"e2e4"}, {true, false, false, false},
         kResultCheck},
        {"same check without en passant", "8/8/R7/5k2/5p1Q/3PPN2/8/K7 w - - 0 1", {"e3e4"}, {false, true, false, false},
         kResultMate},
        {"check with too little material", "7k/8/8/8/8/8/n7/K3B3 w - - 0 1", {"e1c3"}, {true, false, false, true},
         kResultCheck},
        {"king and knight", "7k/8/8/8/8/8/8/K6N w - - 0 1", {"a1b1"}, {false, false, false, true}, kResultPlaying},
        {"king and two knights", "7k/8/8/8/8/8/8/K5NN w - - 0 1", {"a1b1"}, {false, false, false, true}, kResultPlaying},
        {"bishop and knight", "7k/8/8/8/8/8/8/K4BN1 w - - 0 1", {"a1b1"}, {false, false, false, false}, kResultPlaying},
        {"two bishops", "7k/8/8/8/8/8/8/K4BB1 w - - 0 1", {"a1b1"}, {false, false, false, false}, kResultPlaying},
        {"bishop against knight", "7k/6n1/8/8/8/8/8/K4B2 w - - 0 1", {"a1b1"}, {false, false, false, true},
         kResultPlaying},
        {"bishop against bishop", "7k/6b1/8/8/8/8/8/K4B2 w - - 0 1", {"a1b1"}, {false, false, false, true},
         kResultPlaying},
        {"bare kings", "7k/8/8/8/8/8/8/K7 w - - 0 1", {"a1b1"}, {false, false, false, true}, kResultPlaying},
        {"a single pawn", "7k/8/8/8/8/8/P7/K7 w - - 0 1", {"a1b1"}, {false, false, false, false}, kResultPlaying},
        {"a single rook", "7k/8/8/8/8/8/8/K5R1 w - - 0 1", {"a1b1"}, {false, false, false, false}, kResultPlaying},
    };
    const int bottom = GetParam();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        set_fen_or_fail(m_chess, c.m_szFen, bottom);
        for (const std::string_view move : c.m_moves)
            ASSERT_TRUE(play(m_chess, move)) << move;
        expect_flags(m_chess, c.m_flags);

        // result_turn gets the colour that has just moved, read from the piece on the square it
        // moved to.
        const int mover = g_pan[m_chess.m_nLastToRow][m_chess.m_nLastToCol].m_nColor;
        const Snapshot before = Snapshot::of(m_chess);
        EXPECT_EQ(m_chess.result_turn(mover), c.m_nResult);
        EXPECT_EQ(Snapshot::of(m_chess), before) << "judging leaves the position alone";
    }
}

TEST_P(GameEndTest, PromotionIsJudgedWithTheNewPiece)
{
    struct Promotion {
        int m_nKind;
        Flags m_flags;
    };
    // From a8 the queen and the rook reach the king on h8 along the open back row, and its own
    // pawns on g7 and h7 block the way out. A bishop or a knight on a8 does not attack h8, and the
    // remaining pawns rule out a material draw.
    const Promotion promotions[] = {
        {kQueen, {false, true, false, false}},
        {kRook, {false, true, false, false}},
        {kBishop, {false, false, false, false}},
        {kKnight, {false, false, false, false}},
    };
    for (const Promotion& promotion : promotions) {
        SCOPED_TRACE(promotion.m_nKind);
        set_fen_or_fail(m_chess, "7k/P5pp/8/8/8/8/8/K7 w - - 0 1", GetParam());
        ASSERT_TRUE(play(m_chess, "a7a8"));
        ASSERT_EQ(m_chess.m_bPromote, 1);
        // While the choice is open a8 still holds a pawn, which gives no check.
        expect_flags(m_chess, {false, false, false, false});

        m_chess.after_promotion(promotion.m_nKind);

        expect_flags(m_chess, promotion.m_flags);
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, GameEndTest, testing::ValuesIn(kBottomColors),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == kWhite ? "WhiteAtBottom" : "BlackAtBottom";
                         });

TEST(GameEnd, NothingIsJudgedBeforeTheFirstMove)
{
    MChess chess;
    chess.init_ready(kWhite, kBlack);
    // There is no last move yet, so set_result has nobody to judge and must clear these leftovers
    // instead of keeping them.
    chess.m_bCheck = chess.m_bMate = 1;
    chess.set_result();
    expect_flags(chess, {false, false, false, false});
    EXPECT_EQ(chess.result_turn(kNoColor), kResultPlaying);
}

}  // namespace
}  // namespace chess::test
