/*
 * Checks move generation, castling, the refusal of illegal moves and check detection on small
 * positions. A position is laid out on the shared board g_pan with a given colour at the bottom,
 * on the side of row 7; the engine is then asked for the candidates of one square, and these are
 * compared in order. Testing or playing a move relies on find_all_move having been asked about its
 * from-square just before. Check detection needs no such call and works from the board alone.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "chess/mchess.h"
#include "test_positions.h"

namespace chess::test {
namespace {

using Target = std::pair<int, int>;

class RulesTest : public testing::Test {
protected:
    // Landing squares of the candidates of (row, col), in candidate order.
    std::vector<Target> targets(int row, int col)
    {
        const int count = m_chess.find_move(m_moves, 0, row, col);
        std::vector<Target> result;
        for (int i = 0; i < count; ++i)
            result.emplace_back(m_moves[i].m_nToRow, m_moves[i].m_nToCol);
        return result;
    }

    MChess m_chess;
    MMove m_moves[kMaxPieceMoves];
};

// From (3, 3) an unhindered queen has 14 straight and 13 diagonal squares, 27 together, the most a
// piece can have and so the size of the per-piece buffers. The order counts too, because a stable
// sort by take code keeps it among equal moves.
TEST_F(RulesTest, QueenSlidesWestEastNorthSouthThenDiagonals)
{
    set_pieces(m_chess, kWhite, {{3, 3, kWhiteQueen}, {7, 0, kWhiteKing}, {0, 7, kBlackKing}});
    const std::vector<Target> expected = {
        {3, 2}, {3, 1}, {3, 0}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {2, 3}, {1, 3}, {0, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3},
        {2, 2}, {1, 1}, {0, 0}, {4, 2}, {5, 1}, {6, 0}, {2, 4}, {1, 5}, {0, 6}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
    };
    EXPECT_EQ(targets(3, 3), expected);
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(kMaxPieceMoves));
}

// Going west, the rook takes the knight on (3, 1) and never reaches (3, 0); going north, it ends
// on (2, 3), short of its own pawn. The bishop likewise gets one step to (4, 4) before its own
// rook, and a capture on (3, 7).
TEST_F(RulesTest, SlidesStopAtThePieceInTheWayAndTakeOnlyEnemies)
{
    set_pieces(m_chess, kWhite,
               {{3, 3, kWhiteRook}, {3, 1, kBlackKnight}, {1, 3, kWhitePawn}, {7, 0, kWhiteKing}, {0, 7, kBlackKing},
                {5, 5, kWhiteBishop}, {3, 7, kBlackBishop}});
    const int count = m_chess.find_move(m_moves, 0, 3, 3);
    const std::vector<MMove> expected = {
        {3, 3, 3, 2, kTakeNone}, {3, 3, 3, 1, kBlackKnight}, {3, 3, 3, 4, kTakeNone}, {3, 3, 3, 5, kTakeNone},
        {3, 3, 3, 6, kTakeNone}, {3, 3, 3, 7, kBlackBishop}, {3, 3, 2, 3, kTakeNone}, {3, 3, 4, 3, kTakeNone},
        {3, 3, 5, 3, kTakeNone}, {3, 3, 6, 3, kTakeNone},    {3, 3, 7, 3, kTakeNone},
    };
    // Must end the test on a mismatch, since the loop below indexes expected by count.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_moves[i].m_nToRow, expected[i].m_nToRow);
        EXPECT_EQ(m_moves[i].m_nToCol, expected[i].m_nToCol);
        EXPECT_EQ(m_moves[i].m_nTake, expected[i].m_nTake);
    }
    EXPECT_EQ(targets(5, 5), (std::vector<Target>{{4, 4}, {6, 4}, {7, 3}, {4, 6}, {3, 7}, {6, 6}, {7, 7}}));
}

// The two-row steps come first, up and then down, followed by the two-column steps, left and then
// right. From the corner (0, 0) only two steps stay on the board, and (2, 1) holds its own pawn,
// so the capture on (1, 2) is left.
TEST_F(RulesTest, KnightStepsInTheirFixedOrder)
{
    set_pieces(m_chess, kWhite, {{3, 3, kWhiteKnight}, {7, 0, kWhiteKing}, {0, 7, kBlackKing}});
    EXPECT_EQ(targets(3, 3), (std::vector<Target>{{1, 2}, {1, 4}, {5, 2}, {5, 4}, {2, 1}, {4, 1}, {2, 5}, {4, 5}}));
    set_pieces(m_chess, kWhite, {{0, 0, kBlackKnight}, {2, 1, kBlackPawn}, {1, 2, kWhitePawn}, {7, 0, kWhiteKing}, {0, 7, kBlackKing}});
    EXPECT_EQ(targets(0, 0), (std::vector<Target>{{1, 2}}));
}

// The order expected is single step, double step, capture towards column + 1, capture towards
// column - 1.
TEST_F(RulesTest, PawnCandidates)
{
    struct Case {
        const char* m_szName;
        std::vector<Piece> m_pieces;
        // The square an en passant capture lands on, or -1, -1 for none: (2, 2) when the pawn to
        // be taken stands on (3, 2).
        int m_nPassRow, m_nPassCol;
        int m_nRow, m_nCol;
        std::vector<MMove> m_expected;
    };
    const Case cases[] = {
        {"blocked two ahead", {{6, 3, kWhitePawn}, {4, 3, kBlackKnight}}, -1, -1, 6, 3, {{6, 3, 5, 3, kTakeNone}}},
        // A pawn never captures straight ahead, and the double step needs both squares.
        {"blocked one ahead", {{6, 3, kWhitePawn}, {5, 3, kBlackKnight}}, -1, -1, 6, 3, {}},
        {"start row", {{6, 3, kWhitePawn}}, -1, -1, 6, 3, {{6, 3, 5, 3, kTakeNone}, {6, 3, 4, 3, kTakeNone}}},
        {"en passant", {{3, 3, kWhitePawn}, {3, 2, kBlackPawn}}, 2, 2, 3, 3,
         {{3, 3, 2, 3, kTakeNone}, {3, 3, 2, 2, kTakeEnPassant}}},
        {"capture towards column + 1 before en passant", {{3, 3, kWhitePawn}, {3, 2, kBlackPawn}, {2, 4, kBlackRook}}, 2, 2,
         3, 3, {{3, 3, 2, 3, kTakeNone}, {3, 3, 2, 4, kBlackRook}, {3, 3, 2, 2, kTakeEnPassant}}},
        {"own piece on the diagonal", {{3, 3, kWhitePawn}, {2, 4, kWhiteKnight}}, -1, -1, 3, 3, {{3, 3, 2, 3, kTakeNone}}},
        {"top pawn moves down", {{1, 5, kBlackPawn}, {2, 6, kWhiteRook}, {2, 4, kWhitePawn}}, -1, -1, 1, 5,
         {{1, 5, 2, 5, kTakeNone}, {1, 5, 3, 5, kTakeNone}, {1, 5, 2, 6, kWhiteRook}, {1, 5, 2, 4, kWhitePawn}}},
        {"edge column", {{4, 7, kBlackPawn}, {5, 6, kWhitePawn}}, -1, -1, 4, 7,
         {{4, 7, 5, 7, kTakeNone}, {4, 7, 5, 6, kWhitePawn}}},
        // Promotion happens after the move; a pawn that stays on the far row has no move at all.
        {"pawn on the far row", {{0, 3, kWhitePawn}}, -1, -1, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<Piece> pieces = c.m_pieces;
        pieces.push_back({7, 7, kWhiteKing});
        pieces.push_back({0, 0, kBlackKing});
        set_pieces(m_chess, kWhite, pieces);
        m_chess.m_nPassRow = c.m_nPassRow;
        m_chess.m_nPassCol = c.m_nPassCol;
        const int count = m_chess.find_move(m_moves, 0, c.m_nRow, c.m_nCol);
        ASSERT_EQ(count, static_cast<int>(c.m_expected.size()));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m_moves[i].m_nFromRow, c.m_nRow);
            EXPECT_EQ(m_moves[i].m_nFromCol, c.m_nCol);
            EXPECT_EQ(m_moves[i].m_nToRow, c.m_expected[i].m_nToRow);
            EXPECT_EQ(m_moves[i].m_nToCol, c.m_expected[i].m_nToCol);
            EXPECT_EQ(m_moves[i].m_nTake, c.m_expected[i].m_nTake);
        }
    }
}

// The second argument is the number of moves already in the list, and the result is the new total.
// Row 8 is off the board, so 3 comes back as 3 and a caller adding up squares in turn loses
// nothing.
TEST_F(RulesTest, EmptyOrUnknownSquareHasNoCandidates)
{
    set_pieces(m_chess, kWhite, {{7, 7, kWhiteKing}, {0, 0, kBlackKing}});
    EXPECT_EQ(m_chess.find_move(m_moves, 0, 4, 4), 0);
    EXPECT_EQ(m_chess.find_move(m_moves, 3, 8, 0), 3);
    // A code past 11 matches no piece, even on a square that belongs to a side.
    g_pan[4][4].set(13, kWhite);
    EXPECT_EQ(m_chess.find_move(m_moves, 0, 4, 4), 0);
}

// Castling is refused when the king is in check, when it would cross an attacked square or when a
// piece stands between it and the rook. The king goes two columns: from 4 to 2 or 6 with white at
// the bottom, from 3 to 1 or 5 with black there.
TEST_F(RulesTest, CastlingNeedsFlagsEmptySquaresAndSafePassage)
{
    struct Case {
        const char* m_szName;
        int m_nBottom;
        std::vector<Piece> m_extra;
        std::vector<Target> m_castles;
    };
    // The pawn on (6, 4) belongs to the top side and attacks (7, 3) and (7, 5), the first square
    // crossed each way, so both castlings go although the king is not in check. The knight on (7,
    // 1) is in the rook's path only, yet still blocks that side.
    const Case cases[] = {
        {"both ways", kWhite, {}, {{7, 2}, {7, 6}}},
        {"rook attacks column 5", kWhite, {{2, 5, kBlackRook}}, {{7, 2}}},
        // The rook crosses b1 but the king does not: the attack does not matter.
        {"rook attacks column 1", kWhite, {{2, 1, kBlackRook}}, {{7, 2}, {7, 6}}},
        {"pawn attacks both neighbours", kWhite, {{6, 4, kBlackPawn}}, {}},
        {"in check", kWhite, {{3, 4, kBlackRook}}, {}},
        {"knight between king and rook", kWhite, {{7, 1, kWhiteKnight}}, {{7, 6}}},
        {"black at the bottom", kBlack, {}, {{7, 1}, {7, 5}}},
        {"black at the bottom, rook attacks column 2", kBlack, {{2, 2, kWhiteRook}}, {{7, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const int king = c.m_nBottom + kKing;
        const int rook = c.m_nBottom + kRook;
        // The board is turned, not mirrored, so black's king stands on column 3 when black is at
        // the bottom.
        const int kingCol = c.m_nBottom == kWhite ? 4 : 3;
        // The XOR gives the opposite colour; that king on (0, 6) is too far away to attack a
        // square the castling king crosses.
        std::vector<Piece> pieces = {{7, kingCol, king}, {7, 0, rook}, {7, 7, rook}, {0, 6, (c.m_nBottom ^ kBlack) + kKing}};
        pieces.insert(pieces.end(), c.m_extra.begin(), c.m_extra.end());
        set_pieces(m_chess, c.m_nBottom, pieces);
        const int count = m_chess.find_move(m_moves, 0, 7, kingCol);
        std::vector<Target> castles;
        for (int i = 0; i < count; ++i)
            if (m_moves[i].m_nTake == kTakeCastle)
                castles.emplace_back(m_moves[i].m_nToRow, m_moves[i].m_nToCol);
        EXPECT_EQ(castles, c.m_castles);
        // Five king steps and two castlings make a count of 7, so the entries checked are 5 and 6.
        for (std::size_t i = 0; i < castles.size(); ++i)
            EXPECT_EQ(m_moves[count - static_cast<int>(castles.size()) + static_cast<int>(i)].m_nTake, kTakeCastle)
                << "castling comes last";
    }
}

// The bishop takes the rook on (7, 7) and moves off to (6, 6), leaving the corner empty. As
// castlings end the list, the last entry must be the one to column 2 and the entry before it an
// ordinary move.
TEST_F(RulesTest, CapturedCornerRookTakesItsCastlingAway)
{
    set_pieces(m_chess, kWhite,
               {{7, 4, kWhiteKing}, {7, 0, kWhiteRook}, {7, 7, kWhiteRook}, {0, 4, kBlackKing}, {4, 4, kBlackBishop}});
    m_chess.do_move(g_pan, MMove(4, 4, 7, 7), true);
    m_chess.do_move(g_pan, MMove(7, 7, 6, 6), true);
    const int count = m_chess.find_move(m_moves, 0, 7, 4);
    ASSERT_GT(count, 0);
    EXPECT_EQ(m_moves[count - 1].m_nTake, kTakeCastle);
    EXPECT_EQ(m_moves[count - 1].m_nToCol, 2);
    EXPECT_NE(count > 1 ? m_moves[count - 2].m_nTake : kTakeNone, kTakeCastle);
}

// special receives the list positions of the castlings, here 5 and 6 after the king's five steps,
// and the last argument caps how many are written. Entries start at -1 so that a write past the
// cap would show.
TEST_F(RulesTest, FindAllMoveReportsTargetsAndSpecialIndexes)
{
    set_pieces(m_chess, kWhite, {{7, 4, kWhiteKing}, {7, 0, kWhiteRook}, {7, 7, kWhiteRook}, {0, 4, kBlackKing}});
    int rows[kMaxPieceMoves];
    int cols[kMaxPieceMoves];
    int special[3] = {-1, -1, -1};
    const int count = m_chess.find_all_move(rows, cols, 7, 4, special, 2);
    // N, E, W, NW, NE (the south steps are off the board), then both castlings.
    const std::vector<Target> expected = {{6, 4}, {7, 5}, {7, 3}, {6, 3}, {6, 5}, {7, 2}, {7, 6}};
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Target(rows[i], cols[i]), expected[i]) << i;
    EXPECT_EQ(special[0], 5);
    EXPECT_EQ(special[1], 6);
    EXPECT_EQ(special[2], -1);

    int one[2] = {-1, -1};
    m_chess.find_all_move(rows, cols, 7, 4, one, 1);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(one[1], -1) << "entries beyond the limit stay untouched";
}

// The bishop's step to (5, 3) follows its diagonal but opens column 4 between the black rook and
// the king, so both calls must refuse it. is_move_check only tries a move; is_move also plays a
// legal one, as the king's step to (7, 5) shows.
TEST_F(RulesTest, IllegalMoveIsRefusedAndLeavesEverythingAsItWas)
{
    // The white bishop on (6, 4) is pinned by the black rook on (0, 4).
    set_pieces(m_chess, kWhite, {{7, 4, kWhiteKing}, {6, 4, kWhiteBishop}, {0, 4, kBlackRook}, {0, 0, kBlackKing},
                                 {7, 7, kWhiteRook}, {4, 1, kWhitePawn}});
    // Gives the position an en passant square, so that the check after the king's move can see it
    // cleared.
    m_chess.m_nPassRow = 5;
    m_chess.m_nPassCol = 1;
    const Snapshot before = Snapshot::of(m_chess);
    int rows[kMaxPieceMoves];
    int cols[kMaxPieceMoves];
    int special[2] = {-1, -1};
    m_chess.find_all_move(rows, cols, 6, 4, special, 2);

    EXPECT_FALSE(m_chess.is_move_check(6, 4, 5, 3));
    EXPECT_FALSE(m_chess.is_move(6, 4, 5, 3));
    EXPECT_EQ(Snapshot::of(m_chess), before) << describe(Snapshot::of(m_chess));

    // Squares that are no candidate, or a from-square that was not asked for, are refused too.
    EXPECT_FALSE(m_chess.is_move(6, 4, 6, 5));
    EXPECT_FALSE(m_chess.is_move(7, 7, 5, 3));
    EXPECT_EQ(Snapshot::of(m_chess), before);

    // Switches the from-square to the king; without this call its moves below would be refused
    // like the one from (7, 7) above.
    m_chess.find_all_move(rows, cols, 7, 4, special, 2);
    EXPECT_TRUE(m_chess.is_move_check(7, 4, 7, 5));
    EXPECT_EQ(Snapshot::of(m_chess), before) << "testing a move changes nothing";
    EXPECT_TRUE(m_chess.is_move(7, 4, 7, 5));
    EXPECT_EQ(g_pan[7][5].m_nType, kWhiteKing);
    EXPECT_EQ(m_chess.m_nPassRow, -1);
    EXPECT_EQ(m_chess.m_cRcast[0], 1);
}

// is_check takes the attacking colour, not the colour of the king in danger. A pawn's direction
// follows from the side its colour plays on: a white pawn on (3, 3) attacks (4, 4) but not (2, 4)
// when black is at the bottom.
TEST_F(RulesTest, IsCheckAsksWhetherTheGivenColourAttacksTheOtherKing)
{
    struct Case {
        const char* m_szName;
        int m_nBottom;
        std::vector<Piece> m_pieces;
        int m_nColor;
        bool m_bCheck;
    };
    const Case cases[] = {
        {"bottom pawn attacks upwards", kWhite, {{4, 4, kWhitePawn}, {3, 5, kBlackKing}}, kWhite, true},
        {"bottom pawn does not attack downwards", kWhite, {{4, 4, kWhitePawn}, {5, 5, kBlackKing}}, kWhite, false},
        {"pawn does not attack straight ahead", kWhite, {{4, 4, kWhitePawn}, {3, 4, kBlackKing}}, kWhite, false},
        {"top pawn attacks downwards", kWhite, {{3, 3, kBlackPawn}, {4, 2, kWhiteKing}}, kBlack, true},
        {"black bottom pawn attacks upwards", kBlack, {{4, 4, kBlackPawn}, {3, 3, kWhiteKing}}, kBlack, true},
        {"white top pawn attacks downwards", kBlack, {{3, 3, kWhitePawn}, {4, 4, kBlackKing}}, kWhite, true},
        {"white top pawn does not attack upwards", kBlack, {{3, 3, kWhitePawn}, {2, 4, kBlackKing}}, kWhite, false},
        {"knight", kWhite, {{5, 5, kBlackKnight}, {7, 4, kWhiteKing}}, kBlack, true},
        {"rook along the row", kWhite, {{7, 0, kBlackRook}, {7, 4, kWhiteKing}}, kBlack, true},
        {"rook blocked", kWhite, {{7, 0, kBlackRook}, {7, 2, kBlackKnight}, {7, 4, kWhiteKing}}, kBlack, false},
        {"rook does not attack diagonally", kWhite, {{4, 1, kBlackRook}, {7, 4, kWhiteKing}}, kBlack, false},
        {"bishop diagonal", kWhite, {{4, 1, kBlackBishop}, {7, 4, kWhiteKing}}, kBlack, true},
        {"queen", kWhite, {{0, 4, kBlack + kQueen}, {7, 4, kWhiteKing}}, kBlack, true},
        {"king next to king", kWhite, {{6, 5, kBlackKing}, {7, 4, kWhiteKing}}, kBlack, true},
        {"the colour's own king is not asked about", kWhite, {{7, 0, kBlackRook}, {7, 4, kBlackKing}, {1, 6, kWhiteKing}},
         kBlack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<Piece> pieces = c.m_pieces;
        // Whichever king a case leaves out is added, white on (0, 7) or black on (0, 0), so both
        // are on the board and neither colour gets a second one.
        bool hasWhiteKing = false;
        bool hasBlackKing = false;
        for (const Piece& piece : pieces) {
            hasWhiteKing = hasWhiteKing || piece.m_nType == kWhiteKing;
            hasBlackKing = hasBlackKing || piece.m_nType == kBlackKing;
        }
        if (!hasWhiteKing)
            pieces.push_back({0, 7, kWhiteKing});
        if (!hasBlackKing)
            pieces.push_back({0, 0, kBlackKing});
        set_pieces(m_chess, c.m_nBottom, pieces);
        EXPECT_EQ(m_chess.is_check(c.m_nColor), c.m_bCheck);
    }
}

// The king walks to (6, 4) and (5, 5) in a real game while black's queen comes to (4, 7), which
// does not attack (5, 5). Put by hand on (5, 6), the king is on her diagonal. A king square
// remembered from the last move played would still answer false.
TEST_F(RulesTest, IsCheckFollowsTheKingWhereverItGoes)
{
    m_chess.init_ready(kWhite, kBlack);
    EXPECT_FALSE(m_chess.is_check(kBlack));
    ASSERT_TRUE(play(m_chess, 6, 4, 4, 4));
    ASSERT_TRUE(play(m_chess, 1, 4, 3, 4));
    ASSERT_TRUE(play(m_chess, 7, 4, 6, 4));
    ASSERT_TRUE(play(m_chess, 0, 3, 4, 7));
    ASSERT_TRUE(play(m_chess, 6, 4, 5, 5));
    EXPECT_FALSE(m_chess.is_check(kBlack));
    // The king is put back by hand behind the engine's back.
    g_pan[5][5].set(kEmpty, kNoColor);
    g_pan[5][6].set(kWhiteKing, kWhite);
    EXPECT_TRUE(m_chess.is_check(kBlack)) << "the queen on (4, 7) attacks (5, 6)";
    // A colour that belongs to no side attacks nothing, so the answer is false.
    EXPECT_FALSE(m_chess.is_check(kNoColor));
}

}  // namespace
}  // namespace chess::test
