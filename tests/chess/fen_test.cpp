/*
 * Checks reading and writing of FEN, the standard one-line text for a chess position. set_fen
 * fills an MChess and hands back a FenSetup with the side to move and the two move numbers, which
 * get_fen needs again to write the text. The parameterised tests run with white and with black at
 * the bottom, because FEN names squares from white's side while the board's rows and columns are
 * turned by 180 degrees when black sits below.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "chess/fen.h"
#include "chess/mchess.h"
#include "test_positions.h"

namespace chess::test {
namespace {

constexpr int kBottomColors[] = {kWhite, kBlack};

class FenTest : public testing::TestWithParam<int> {
protected:
    int bottom() const { return GetParam(); }
    int top() const { return other_color(bottom()); }

    MChess m_chess;
};

TEST_P(FenTest, InitialPositionMatchesInitReady)
{
    MChess reference;
    reference.init_ready(bottom(), top());
    // The snapshot must be taken before set_fen runs on m_chess, because both objects write their
    // position to the same g_pan.
    const Snapshot expected = Snapshot::of(reference);

    const FenSetup setup = set_fen(m_chess, kStartFen, bottom());

    ASSERT_TRUE(setup.m_bOk) << setup.m_strError;
    EXPECT_EQ(setup.m_nSideToMove, kWhite);
    EXPECT_EQ(setup.m_nHalfmoveClock, 0);
    EXPECT_EQ(setup.m_nFullmoveNumber, 1);
    EXPECT_EQ(Snapshot::of(m_chess), expected) << describe(Snapshot::of(m_chess));
    EXPECT_EQ(Snapshot::of(m_chess, m_chess.m_pan), expected);
    EXPECT_EQ(m_chess.m_nBottomColor, bottom());
    EXPECT_EQ(m_chess.m_nTopColor, top());
    EXPECT_EQ(m_chess.m_nTopTakes, 0);
    EXPECT_EQ(m_chess.m_nBottomTakes, 0);
}

TEST_P(FenTest, WritesBackWhatItRead)
{
    // The comparison is of text, so these must be spelled the way get_fen writes them. The second
    // one keeps e3 although no black pawn can take there.
    const std::string_view fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w Qk - 12 40",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const std::string_view fen : fens) {
        SCOPED_TRACE(fen);
        const FenSetup setup = set_fen(m_chess, fen, bottom());
        ASSERT_TRUE(setup.m_bOk) << setup.m_strError;
        EXPECT_EQ(get_fen(m_chess, setup.m_nSideToMove, setup.m_nHalfmoveClock, setup.m_nFullmoveNumber), fen);
    }
}

TEST_P(FenTest, AbsentRightsSetTheFlagsOfTheirRooks)
{
    struct Case {
        std::string_view m_szRights;
        // Flags with white at the bottom; seen from black's side the h-file is column 0.
        std::array<int, 6> m_nWhiteBottom;
        std::array<int, 6> m_nBlackBottom;
    };
    // In "Kq" the rights Q and k are absent. With white at the bottom the a-file is column 0 and
    // the h-file column 7, so white's a-rook sets flag 1 and black's h-rook flag 3 + 2 = 5. With
    // black at the bottom the columns trade places, which gives flags 2 and 4.
    const Case cases[] = {
        {"KQkq", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"Kq", {0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 0}},
        {"Qk", {0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 0, 1}},
        // Without either rook the king can no longer castle.
        {"kq", {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        {"-", {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szRights);
        const std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R w " + std::string(c.m_szRights) + " - 0 1";
        set_fen_or_fail(m_chess, fen, bottom());
        const std::array<int, 6>& expected = bottom() == kWhite ? c.m_nWhiteBottom : c.m_nBlackBottom;
        for (int flag = 0; flag < kCastleFlagCount; ++flag)
            EXPECT_EQ(m_chess.m_cRcast[flag], expected[flag]) << "flag " << flag;
    }
}

TEST_P(FenTest, EnPassantSquareAndCaptureCounters)
{
    set_fen_or_fail(m_chess, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", bottom());
    Square square;
    // d6 is (2, 3) seen from white's side and (5, 4) seen from black's, so the expected square is
    // taken from parse_square.
    ASSERT_TRUE(parse_square("d6", bottom(), square));
    EXPECT_EQ(m_chess.m_nPassRow, square.m_nRow);
    EXPECT_EQ(m_chess.m_nPassCol, square.m_nCol);
    // Each side has 2 pieces left, so each has taken 14.
    EXPECT_EQ(m_chess.m_nTopTakes, 14);
    EXPECT_EQ(m_chess.m_nBottomTakes, 14);

    set_fen_or_fail(m_chess, "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", bottom());
    // The counters are kept by side of the board, so they are mapped to colours. White has taken
    // 16 - 1 = 15, as black has its king alone; black has taken 16 - 16 = 0.
    const int whiteTakes = bottom() == kWhite ? m_chess.m_nBottomTakes : m_chess.m_nTopTakes;
    const int blackTakes = bottom() == kWhite ? m_chess.m_nTopTakes : m_chess.m_nBottomTakes;
    EXPECT_EQ(whiteTakes, 15);
    EXPECT_EQ(blackTakes, 0);
}

TEST_P(FenTest, RefusesBrokenTextAndKeepsTheInitialPosition)
{
    struct Case {
        const char* m_szName;
        std::string_view m_szFen;
    };
    // Some reasons are not plain from the names. Seven white queens need six promoted pawns, yet
    // all eight pawns are still there. With the king on d1 the rook on h1 is in place but cannot
    // castle. And d5 is where the pushed pawn stands, while the field has to name d6, the square
    // it skipped.
    const Case cases[] = {
        {"empty", ""},
        {"board only", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"},
        {"unknown piece", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1"},
        {"seven ranks", "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"nine ranks", "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"nine files", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"piece beyond the eighth file", "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"short rank", "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"two white kings", "4k3/8/8/8/8/8/8/K3K3 w - - 0 1"},
        {"no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"pawn on the last rank", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"pawn on the first rank", "4k3/8/8/8/8/8/8/p3K3 w - - 0 1"},
        {"too many queens", "4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1"},
        {"bad side", "4k3/8/8/8/8/8/8/4K3 x - - 0 1"},
        {"castling twice", "r3k2r/8/8/8/8/8/8/R3K2R w KK - 0 1"},
        {"castling letter", "r3k2r/8/8/8/8/8/8/R3K2R w KX - 0 1"},
        {"castling without rook", "r3k3/8/8/8/8/8/8/R3K3 w Kq - 0 1"},
        {"castling with the king away", "r3k2r/8/8/8/8/8/8/R2K3R w K - 0 1"},
        {"en passant on the wrong rank", "4k3/8/8/3pP3/8/8/8/4K3 w - d5 0 1"},
        {"en passant without the pawn", "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1"},
        {"en passant off the board", "4k3/8/8/3pP3/8/8/8/4K3 w - i6 0 1"},
        {"negative clock", "4k3/8/8/8/8/8/8/4K3 w - - -1 1"},
        {"fullmove zero", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},
        {"clock not a number", "4k3/8/8/8/8/8/8/4K3 w - - 1x 1"},
        {"extra field", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 7"},
    };
    MChess reference;
    reference.init_ready(bottom(), top());
    const Snapshot initial = Snapshot::of(reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const FenSetup setup = set_fen(m_chess, c.m_szFen, bottom());
        EXPECT_FALSE(setup.m_bOk);
        EXPECT_FALSE(setup.m_strError.empty());
        // A text refused halfway must not leave the pieces read so far behind, so the board is
        // compared after every refusal.
        EXPECT_EQ(Snapshot::of(m_chess), initial);
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, FenTest, testing::ValuesIn(kBottomColors),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == kWhite ? "WhiteAtBottom" : "BlackAtBottom";
                         });

TEST(Fen, RefusesAnUnknownBottomColour)
{
    MChess chess;
    // The text itself is good, so the refusal can come from the bottom colour alone.
    const FenSetup setup = set_fen(chess, kStartFen, kNoColor);
    EXPECT_FALSE(setup.m_bOk);
    EXPECT_FALSE(setup.m_strError.empty());
}

TEST(Fen, SquareNamesFollowTheOrientation)
{
    struct Case {
        std::string_view m_szName;
        int m_nBottom;
        int m_nRow, m_nCol;
    };
    // Seen from white the row is 8 minus the rank and the column counts from a: e2 is (6, 4). From
    // black's side both are taken from 7, so the same square is (7 - 6, 7 - 4) = (1, 3).
    const Case cases[] = {
        {"a8", kWhite, 0, 0}, {"h1", kWhite, 7, 7}, {"e2", kWhite, 6, 4},
        {"a8", kBlack, 7, 7}, {"h1", kBlack, 0, 0}, {"e2", kBlack, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_szName << " bottom " << c.m_nBottom);
        Square square;
        ASSERT_TRUE(parse_square(c.m_szName, c.m_nBottom, square));
        EXPECT_EQ(square.m_nRow, c.m_nRow);
        EXPECT_EQ(square.m_nCol, c.m_nCol);
        EXPECT_EQ(square_name(c.m_nRow, c.m_nCol, c.m_nBottom), c.m_szName);
    }
    Square square;
    // Names are exactly two characters, a lower-case file and a rank from 1 to 8.
    for (const std::string_view bad : {"", "e", "e22", "i1", "a0", "A1"})
        EXPECT_FALSE(parse_square(bad, kWhite, square)) << bad;
    EXPECT_EQ(square_name(8, 0, kWhite), "");
    EXPECT_EQ(square_name(0, -1, kBlack), "");
}

}  // namespace
}  // namespace chess::test
