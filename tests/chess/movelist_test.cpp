/*
 * Checks which moves find_allmove writes into a caller's array and in what order. The moves are
 * generated row by row from the top of the board, then sorted: captures with the dearer piece
 * first, quiet moves, en passant, and castling last. The sort is stable, so moves with equal take
 * codes stay in generation order. The return value is the index after the last entry, not the
 * number of new moves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chess/mchess.h"
#include "test_positions.h"

namespace chess::test {
namespace {

class MoveListTest : public testing::Test {
protected:
    MChess m_chess;
    MMove m_list[kMaxListMoves];
};

void expect_moves(const MMove* list, int count, const std::vector<MMove>& expected)
{
    // Fatal, because a longer expected list would lead past the valid entries; it leaves this
    // helper but not the calling test.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].m_nFromRow, expected[i].m_nFromRow);
        EXPECT_EQ(list[i].m_nFromCol, expected[i].m_nFromCol);
        EXPECT_EQ(list[i].m_nToRow, expected[i].m_nToRow);
        EXPECT_EQ(list[i].m_nToCol, expected[i].m_nToCol);
        EXPECT_EQ(list[i].m_nTake, expected[i].m_nTake);
    }
}

TEST_F(MoveListTest, InitialListScansRowsTopToBottom)
{
    for (const int bottom : {kWhite, kBlack}) {
        SCOPED_TRACE(bottom);
        const int top = other_color(bottom);
        m_chess.init_ready(bottom, top);
        std::vector<MMove> pawnsFirst;
        // A pawn's single step comes before its double step, and row 6 is scanned before row 7, so
        // the knights follow: 16 + 4 = 20 moves.
        for (int col = 0; col < kBoardSize; ++col) {
            pawnsFirst.emplace_back(6, col, 5, col, kTakeNone);
            pawnsFirst.emplace_back(6, col, 4, col, kTakeNone);
        }
        for (const MMove& knight : {MMove(7, 1, 5, 0, kTakeNone), MMove(7, 1, 5, 2, kTakeNone), MMove(7, 6, 5, 5, kTakeNone),
                                    MMove(7, 6, 5, 7, kTakeNone)})
            pawnsFirst.push_back(knight);
        expect_moves(m_list, m_chess.find_allmove(m_list, 0, bottom), pawnsFirst);

        // The top side's back row comes first in the scan, so its knights lead.
        std::vector<MMove> knightsFirst = {{0, 1, 2, 0, kTakeNone}, {0, 1, 2, 2, kTakeNone}, {0, 6, 2, 5, kTakeNone},
                                           {0, 6, 2, 7, kTakeNone}};
        for (int col = 0; col < kBoardSize; ++col) {
            knightsFirst.emplace_back(1, col, 2, col, kTakeNone);
            knightsFirst.emplace_back(1, col, 3, col, kTakeNone);
        }
        expect_moves(m_list, m_chess.find_allmove(m_list, 0, top), knightsFirst);
    }
}

TEST_F(MoveListTest, CapturesOfDearerPiecesComeFirstWhateverTheBoardOrder)
{
    // The white queen on row 1 is generated before the pawn on row 6.
    set_pieces(m_chess, kWhite,
               {{1, 1, kWhiteQueen}, {0, 0, kBlackPawn}, {6, 3, kWhitePawn}, {5, 4, kBlackQueen}, {7, 7, kWhiteKing},
                {0, 7, kBlackKing}});
    const int count = m_chess.find_allmove(m_list, 0, kWhite);
    ASSERT_GE(count, 3);
    expect_moves(m_list, 2, {{6, 3, 5, 4, kBlackQueen}, {1, 1, 0, 0, kBlackPawn}});
    for (int i = 2; i < count; ++i)
        EXPECT_EQ(m_list[i].m_nTake, kTakeNone) << i;
    // Equal take codes keep the generation order: the queen's moves before the pawn's and the king's.
    EXPECT_EQ(m_list[2].m_nFromRow, 1);
    EXPECT_EQ(m_list[count - 1].m_nFromRow, 7);
}

TEST_F(MoveListTest, EnPassantThenCastlingCloseTheList)
{
    set_pieces(m_chess, kWhite,
               {{7, 4, kWhiteKing}, {7, 0, kWhiteRook}, {7, 7, kWhiteRook}, {3, 3, kWhitePawn}, {3, 2, kBlackPawn},
                {0, 4, kBlackKing}});
    // Set by hand, as if the black pawn had just stepped from (1, 2) to (3, 2).
    m_chess.m_nPassRow = 2;
    m_chess.m_nPassCol = 2;
    const int count = m_chess.find_allmove(m_list, 0, kWhite);
    ASSERT_GE(count, 4);
    expect_moves(m_list + count - 3, 3,
                 {{3, 3, 2, 2, kTakeEnPassant}, {7, 4, 7, 2, kTakeCastle}, {7, 4, 7, 6, kTakeCastle}});
    for (int i = 0; i < count - 3; ++i)
        EXPECT_EQ(m_list[i].m_nTake, kTakeNone) << i;
}

TEST_F(MoveListTest, EntriesBeforeTheStartAreSortedIn)
{
    set_pieces(m_chess, kWhite, {{7, 7, kWhiteKing}, {0, 0, kBlackKing}, {6, 0, kWhitePawn}, {5, 1, kBlackPawn}});
    // Flag 0 bars white's king from castling, so the castling entry in the list can only be the
    // one put there by hand.
    m_chess.m_cRcast[0] = 1;
    m_list[0].set(7, 4, 7, 6, kTakeCastle);
    m_list[1].set(1, 1, 0, 1, kTakeNone);
    const int count = m_chess.find_allmove(m_list, 2, kWhite);
    // Two entries given, three for the pawn (one step, two steps, capture) and three for the king
    // in its corner.
    ASSERT_EQ(count, 2 + 3 + 3);
    // The given quiet move stays ahead of the new ones, while the castling entry moves from first
    // to last.
    expect_moves(m_list, 2, {{6, 0, 5, 1, kBlackPawn}, {1, 1, 0, 1, kTakeNone}});
    expect_moves(m_list + count - 1, 1, {{7, 4, 7, 6, kTakeCastle}});
}

}  // namespace
}  // namespace chess::test
