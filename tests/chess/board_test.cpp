/*
 * Exercises the board side of MChess: setting up a game, making and undoing moves, and the
 * bookkeeping that playing a move leaves behind. Positions come from init_ready or set_pieces;
 * moves then go either through play, as in a game, or straight to do_move and undo_move on the
 * global g_pan. Undo needs a preceding s_passrcast into the same slot, because the pass square and
 * castling flags cannot be worked out from the move. Tables of cases repeat a check with the
 * colors or sides exchanged, and Snapshot comparisons catch changes outside the fields a test
 * names.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "chess/mchess.h"
#include "test_positions.h"

namespace chess::test {
namespace {

class BoardTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture, and so a new engine, for each test, but g_pan is global and
    // outlives it. A test therefore has to set up its position before it reads the board or makes
    // a move.
    MChess m_chess;
};

// Piece codes are color plus kind, with white at 0 to 5 and black at 6 to 11, so the 8 in a corner
// is a black rook (6 + 2). Both cases run on one engine, so the second setup also has to overwrite
// the first.
TEST_F(BoardTest, InitReadySetsUpTheStandardPositionFromTheBottomPlayersSide)
{
    struct Case {
        int m_nBottom;
        std::array<int, 8> m_nTopRow;
        std::array<int, 8> m_nBottomRow;
    };
    const Case cases[] = {
        {kWhite, {8, 10, 9, 7, 6, 9, 10, 8}, {2, 4, 3, 1, 0, 3, 4, 2}},
        // Seen from black's side the kings stand on column 3.
        {kBlack, {2, 4, 3, 0, 1, 3, 4, 2}, {8, 10, 9, 6, 7, 9, 10, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nBottom);
        const int top = other_color(c.m_nBottom);
        m_chess.init_ready(c.m_nBottom, top);
        for (int col = 0; col < kBoardSize; ++col) {
            EXPECT_EQ(g_pan[0][col].m_nType, c.m_nTopRow[col]) << col;
            EXPECT_EQ(g_pan[0][col].m_nColor, top);
            EXPECT_EQ(g_pan[1][col].m_nType, top + kPawn);
            EXPECT_EQ(g_pan[6][col].m_nType, c.m_nBottom + kPawn);
            EXPECT_EQ(g_pan[7][col].m_nType, c.m_nBottomRow[col]) << col;
            EXPECT_EQ(g_pan[7][col].m_nColor, c.m_nBottom);
            for (int row = 2; row < 6; ++row) {
                EXPECT_EQ(g_pan[row][col].m_nType, kEmpty);
                EXPECT_EQ(g_pan[row][col].m_nColor, kNoColor);
            }
        }
        // The engine's own board m_pan has to agree with g_pan after setup, since later moves
        // update and read both.
        EXPECT_EQ(Snapshot::of(m_chess, m_chess.m_pan), Snapshot::of(m_chess));
    }
}

// Dirties the state first, partly with a real move and partly by hand, because a reset checked on
// a fresh engine would pass even if it cleared nothing.
TEST_F(BoardTest, InitReadyForgetsTheGameBefore)
{
    m_chess.init_ready(kWhite, kBlack);
    // This double step fills the last-move fields and the pass square, here (5, 4), which the
    // reset must return to -1.
    ASSERT_TRUE(play(m_chess, 6, 4, 4, 4));
    m_chess.m_nTopTakes = 5;
    m_chess.m_nBottomTakes = 7;
    m_chess.m_nTakenType = kBlackQueen;
    m_chess.m_nTakenRow = m_chess.m_nTakenCol = 3;
    m_chess.m_bTake = m_chess.m_bCheck = m_chess.m_bMate = m_chess.m_bDrawMaterial = 1;
    m_chess.m_cRcast[0] = m_chess.m_cRcast[5] = 1;

    // The colors swap sides here, so the two color checks below cannot pass on values left from
    // the first setup.
    m_chess.init_ready(kBlack, kWhite);

    EXPECT_EQ(m_chess.m_nBottomColor, kBlack);
    EXPECT_EQ(m_chess.m_nTopColor, kWhite);
    EXPECT_EQ(m_chess.m_nTakenType, kEmpty);
    EXPECT_EQ(m_chess.m_nTopTakes, 0);
    EXPECT_EQ(m_chess.m_nBottomTakes, 0);
    // Rows and columns use -1 for "none", because 0 is a real row and column.
    for (const int value : {m_chess.m_nLastToCol, m_chess.m_nLastToRow, m_chess.m_nLastFromCol, m_chess.m_nLastFromRow,
                            m_chess.m_nTakenCol, m_chess.m_nTakenRow, m_chess.m_nPassCol, m_chess.m_nPassRow})
        EXPECT_EQ(value, -1);
    for (const int flag : m_chess.m_cRcast)
        EXPECT_EQ(flag, 0);
    for (const int flag : {m_chess.m_bTake, m_chess.m_bPassTake, m_chess.m_bCastle, m_chess.m_bPromote, m_chess.m_bCheck,
                           m_chess.m_bMate, m_chess.m_bStalemate, m_chess.m_bDrawMaterial})
        EXPECT_EQ(flag, 0);
}

// The pass square is the one the pawn skipped, midway between start and landing: from row 6 to row
// 4 it is row 5, from row 1 to row 3 it is row 2. It must be gone after the reply, or en passant
// would stay possible a move too long.
TEST_F(BoardTest, DoubleStepSetsThePassSquareForExactlyOneMove)
{
    struct Case {
        int m_nBottom;
        int m_nFromRow, m_nFromCol, m_nToRow;
        int m_nPassRow;
        int m_nReplyFromRow, m_nReplyFromCol, m_nReplyToRow, m_nReplyToCol;
    };
    const Case cases[] = {
        // White at the bottom: e2-e4 skips (5, 4); the knight's reply clears it.
        {kWhite, 6, 4, 4, 5, 0, 6, 2, 5},
        // Black at the bottom, white (top) moves first: its pawn skips (2, 3).
        {kBlack, 1, 3, 3, 2, 7, 1, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nBottom);
        m_chess.init_ready(c.m_nBottom, other_color(c.m_nBottom));
        ASSERT_TRUE(play(m_chess, c.m_nFromRow, c.m_nFromCol, c.m_nToRow, c.m_nFromCol));
        EXPECT_EQ(m_chess.m_nPassRow, c.m_nPassRow);
        EXPECT_EQ(m_chess.m_nPassCol, c.m_nFromCol);
        ASSERT_TRUE(play(m_chess, c.m_nReplyFromRow, c.m_nReplyFromCol, c.m_nReplyToRow, c.m_nReplyToCol));
        EXPECT_EQ(m_chess.m_nPassRow, -1);
        EXPECT_EQ(m_chess.m_nPassCol, -1);
    }
}

// The rook lands on the square the king crossed: a king going from column 4 to 6 brings the rook
// from 7 to 5. With black at the bottom the king starts on column 3, so its short side is toward
// column 0 and the columns differ from white's.
TEST_F(BoardTest, CastlingMovesTheCornerPieceAndUndoRestoresEverything)
{
    struct Case {
        int m_nBottom;
        int m_nKingCol, m_nToCol;
        int m_nRookFromCol, m_nRookToCol;
    };
    const Case cases[] = {
        {kWhite, 4, 6, 7, 5},
        {kWhite, 4, 2, 0, 3},
        {kBlack, 3, 1, 0, 2},
        {kBlack, 3, 5, 7, 4},
    };
    // The same slot number has to go to s_passrcast before the move and to undo_move after it; a
    // different one would bring back another position's pass square and castling flags.
    constexpr int kSlot = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_nBottom << " king to " << c.m_nToCol);
        const int king = c.m_nBottom + kKing;
        const int rook = c.m_nBottom + kRook;
        const int enemyKing = c.m_nBottom == kWhite ? kBlackKing : kWhiteKing;
        set_pieces(m_chess, c.m_nBottom, {{7, c.m_nKingCol, king}, {7, 0, rook}, {7, 7, rook}, {0, c.m_nKingCol, enemyKing}});
        const Snapshot before = Snapshot::of(m_chess);
        m_chess.s_passrcast(kSlot);
        const MMove castle(7, c.m_nKingCol, 7, c.m_nToCol, kTakeCastle);

        m_chess.do_move(g_pan, castle, true);

        EXPECT_EQ(g_pan[7][c.m_nToCol].m_nType, king);
        EXPECT_EQ(g_pan[7][c.m_nRookToCol].m_nType, rook);
        EXPECT_EQ(g_pan[7][c.m_nRookFromCol].m_nType, kEmpty);
        EXPECT_EQ(g_pan[7][c.m_nKingCol].m_nType, kEmpty);
        // White's castling flags start at index 0 and black's at 3; within a group the order is
        // king, then the two rooks. Castling uses up the whole group, so all three must read 1.
        const int flags = c.m_nBottom == kWhite ? 0 : 3;
        EXPECT_EQ(m_chess.m_cRcast[flags], 1);
        EXPECT_EQ(m_chess.m_cRcast[flags + 1], 1);
        EXPECT_EQ(m_chess.m_cRcast[flags + 2], 1);

        m_chess.undo_move(g_pan, castle, kSlot);
        EXPECT_EQ(Snapshot::of(m_chess), before) << describe(Snapshot::of(m_chess));
    }
}

// Each move changes the board in its own way: a plain step, an ordinary capture, a captured pawn
// that is not on the landing square, and two pieces moving at once. The take code in the move
// tells these apart, both when making it and when taking it back.
TEST_F(BoardTest, UndoRestoresBoardPassSquareAndCastlingForEveryKindOfMove)
{
    constexpr int kSlot = 5;
    // White at the bottom; black has just double-stepped its d-pawn next to the white e-pawn.
    const std::vector<Piece> pieces = {{7, 4, kWhiteKing}, {7, 7, kWhiteRook}, {3, 4, kWhitePawn}, {3, 3, kBlackPawn},
                                       {0, 4, kBlackKing}, {0, 0, kBlackRook}, {4, 4, kWhiteBishop}};
    const MMove moves[] = {
        {7, 7, 0, 7, kTakeNone},          // rook along the file to the far corner
        {4, 4, 0, 0, kBlackRook},         // bishop takes the rook on its corner
        {3, 4, 2, 3, kTakeEnPassant},     // en passant
        {7, 4, 7, 6, kTakeCastle},        // castling
        {7, 4, 6, 4, kTakeNone},          // king step
    };
    for (const MMove& move : moves) {
        SCOPED_TRACE(testing::Message() << move.m_nFromRow << move.m_nFromCol << "-" << move.m_nToRow << move.m_nToCol);
        set_pieces(m_chess, kWhite, pieces);
        // Set by hand, since set_pieces places the pawns without playing the double step. It has
        // to come before both the snapshot and s_passrcast, so that the expected state and the
        // saved one hold the same pass square.
        m_chess.m_nPassRow = 2;
        m_chess.m_nPassCol = 3;
        const Snapshot before = Snapshot::of(m_chess);
        m_chess.s_passrcast(kSlot);

        m_chess.do_move(g_pan, move, true);
        // Without this check a do_move that did nothing would pass, as undoing nothing also gives
        // back the starting position.
        EXPECT_NE(Snapshot::of(m_chess), before);
        m_chess.undo_move(g_pan, move, kSlot);

        EXPECT_EQ(Snapshot::of(m_chess), before) << describe(Snapshot::of(m_chess));
    }
}

// A flag of 1 means the right is lost. Capturing the black rook on (0, 0) sets index 4, and the
// white rook leaving (7, 7) sets index 2. All six flags are compared, so a flag set for the wrong
// side or wing fails too.
TEST_F(BoardTest, RookFlagsFollowTheCornerSquaresOnly)
{
    struct Case {
        const char* m_szName;
        std::vector<Piece> m_pieces;
        MMove m_move;
        std::array<int, 6> m_nFlags;
    };
    const Case cases[] = {
        {"black rook captured on its corner", {{1, 1, kWhiteBishop}, {0, 0, kBlackRook}}, {1, 1, 0, 0, kBlackRook},
         {0, 0, 0, 0, 1, 0}},
        {"white rook leaves its corner", {{7, 7, kWhiteRook}}, {7, 7, 5, 7, kTakeNone}, {0, 0, 1, 0, 0, 0}},
        // A rook on the other side's corner is none of its own side's
        // castling rooks: leaving or being captured there takes nothing.
        {"white rook captured on black's corner", {{1, 6, kBlack + kBishop}, {0, 7, kWhiteRook}}, {1, 6, 0, 7, kWhiteRook},
         {0, 0, 0, 0, 0, 0}},
        {"white rook leaves black's corner", {{0, 0, kWhiteRook}}, {0, 0, 0, 3, kTakeNone}, {0, 0, 0, 0, 0, 0}},
        {"black rook leaves white's corner", {{7, 0, kBlackRook}}, {7, 0, 7, 3, kTakeNone}, {0, 0, 0, 0, 0, 0}},
        {"rook move off the back rows", {{3, 0, kWhiteRook}}, {3, 0, 3, 7, kTakeNone}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        set_pieces(m_chess, kWhite, {{7, 4, kWhiteKing}, {0, 4, kBlackKing}});
        // The extra pieces go straight onto g_pan, the board handed to do_move. The color follows
        // from the code: below kBlack is white, the rest black.
        for (const Piece& piece : c.m_pieces)
            g_pan[piece.m_nRow][piece.m_nCol].set(piece.m_nType, piece.m_nType < kBlack ? kWhite : kBlack);
        m_chess.do_move(g_pan, c.m_move, true);
        for (int flag = 0; flag < kCastleFlagCount; ++flag)
            EXPECT_EQ(m_chess.m_cRcast[flag], c.m_nFlags[flag]) << "flag " << flag;
    }
}

// Index 5 is preset as if black's column 7 rook were already lost. The capture on (0, 0) then sets
// index 4, and with both rooks gone index 3, the king's flag, must follow, while white's king flag
// stays 0.
TEST_F(BoardTest, LosingBothRooksCountsAsTheKingHavingMoved)
{
    set_pieces(m_chess, kWhite, {{7, 4, kWhiteKing}, {0, 4, kBlackKing}, {0, 0, kBlackRook}, {1, 1, kWhiteBishop}});
    m_chess.m_cRcast[5] = 1;
    // No take code is given, so the constructor looks it up on the current position; the move must
    // therefore be built after set_pieces.
    m_chess.do_move(g_pan, MMove(1, 1, 0, 0), true);
    EXPECT_EQ(m_chess.m_cRcast[4], 1);
    EXPECT_EQ(m_chess.m_cRcast[3], 1);
    EXPECT_EQ(m_chess.m_cRcast[0], 0);
}

// The taken pawn stands beside the taker, not on the landing square, so its row has to be worked
// out from the direction of the capture: one row below the landing row when the bottom side takes
// (2 gives 3), one above when the top side takes (5 gives 4).
TEST_F(BoardTest, EnPassantBookkeepingNamesTheCapturedPawnsSquare)
{
    struct Case {
        int m_nBottom;
        int m_nPusherRow, m_nPusherCol, m_nPushedRow;  // the double step that opens en passant
        int m_nTakerRow, m_nTakerCol, m_nLandRow;
        int m_nTakenRow;
        bool m_bBottomTakes;
    };
    const Case cases[] = {
        // The bottom side lands on (2, 4); the pawn it takes stood on (3, 4).
        {kWhite, 1, 4, 3, 3, 5, 2, 3, true},
        {kBlack, 1, 4, 3, 3, 3, 2, 3, true},
        // The top side lands on (5, 2); the pawn it takes stood on (4, 2).
        {kWhite, 6, 2, 4, 4, 3, 5, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_nBottom << " lands on row " << c.m_nLandRow);
        const int top = other_color(c.m_nBottom);
        const int taker = c.m_bBottomTakes ? c.m_nBottom : top;
        const int pusher = c.m_bBottomTakes ? top : c.m_nBottom;
        set_pieces(m_chess, c.m_nBottom,
                   {{7, 0, c.m_nBottom + kKing}, {0, 7, top + kKing}, {c.m_nTakerRow, c.m_nTakerCol, taker + kPawn},
                    {c.m_nPusherRow, c.m_nPusherCol, pusher + kPawn}});
        // A stale value that no case expects, so the check on the taken type fails unless the en
        // passant capture writes it.
        m_chess.m_nTakenType = kWhiteQueen;
        ASSERT_TRUE(play(m_chess, c.m_nPusherRow, c.m_nPusherCol, c.m_nPushedRow, c.m_nPusherCol));
        ASSERT_TRUE(play(m_chess, c.m_nTakerRow, c.m_nTakerCol, c.m_nLandRow, c.m_nPusherCol));

        // En passant is reported through m_bPassTake alone; m_bTake stays 0, so code that wants
        // every capture has to look at both flags.
        EXPECT_EQ(m_chess.m_bPassTake, 1);
        EXPECT_EQ(m_chess.m_bTake, 0);
        EXPECT_EQ(m_chess.m_nTakenRow, c.m_nTakenRow);
        EXPECT_EQ(m_chess.m_nTakenCol, c.m_nPusherCol);
        EXPECT_EQ(m_chess.m_nTakenType, pusher + kPawn);
        EXPECT_EQ(g_pan[c.m_nTakenRow][c.m_nPusherCol].m_nType, kEmpty);
        EXPECT_EQ(m_chess.get_type(c.m_nTakenRow, c.m_nPusherCol), kEmpty);
        EXPECT_EQ(m_chess.get_type(c.m_nLandRow, c.m_nPusherCol), taker + kPawn);
        EXPECT_EQ(m_chess.m_nBottomTakes, c.m_bBottomTakes ? 1 : 0);
        EXPECT_EQ(m_chess.m_nTopTakes, c.m_bBottomTakes ? 0 : 1);
    }
}

// After the pawn takes on (3, 3) the capture fields describe that square. The knight's quiet reply
// clears the flag and sets the square to -1 but leaves the type at kBlackPawn, so m_nTakenType
// means something only together with a capture flag.
TEST_F(BoardTest, CaptureFlagsLastUntilAQuietMoveButTheTakenTypeStays)
{
    m_chess.init_ready(kWhite, kBlack);
    ASSERT_TRUE(play(m_chess, 6, 4, 4, 4));
    ASSERT_TRUE(play(m_chess, 1, 3, 3, 3));
    ASSERT_TRUE(play(m_chess, 4, 4, 3, 3));
    EXPECT_EQ(m_chess.m_bTake, 1);
    EXPECT_EQ(m_chess.m_nTakenType, kBlackPawn);
    EXPECT_EQ(m_chess.m_nTakenRow, 3);
    EXPECT_EQ(m_chess.m_nTakenCol, 3);
    EXPECT_EQ(m_chess.m_nBottomTakes, 1);
    EXPECT_EQ(m_chess.m_nLastFromRow, 4);
    EXPECT_EQ(m_chess.m_nLastToCol, 3);

    ASSERT_TRUE(play(m_chess, 0, 6, 2, 5));

    EXPECT_EQ(m_chess.m_bTake, 0);
    EXPECT_EQ(m_chess.m_nTakenType, kBlackPawn);
    EXPECT_EQ(m_chess.m_nTakenRow, -1);
    EXPECT_EQ(m_chess.m_nTakenCol, -1);
    EXPECT_EQ(m_chess.m_nTopTakes, 0);
}

// Promotion takes two steps: the move leaves a pawn on the last row with m_bPromote set, and
// after_promotion then replaces it. The cases cover both colors in both directions, as the bottom
// side promotes on row 0 and the top side on row 7.
TEST_F(BoardTest, PawnOnTheLastRowWaitsForItsPromotion)
{
    struct Case {
        int m_nBottom;
        int m_nFromRow, m_nToRow;
        int m_nPawn;
    };
    const Case cases[] = {
        {kWhite, 1, 0, kWhitePawn},
        {kWhite, 6, 7, kBlackPawn},
        {kBlack, 1, 0, kBlackPawn},
        {kBlack, 6, 7, kWhitePawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_nBottom << " pawn " << c.m_nPawn);
        const int top = other_color(c.m_nBottom);
        set_pieces(m_chess, c.m_nBottom, {{7, 7, c.m_nBottom + kKing}, {0, 7, top + kKing}, {c.m_nFromRow, 2, c.m_nPawn}});
        ASSERT_TRUE(play(m_chess, c.m_nFromRow, 2, c.m_nToRow, 2));
        EXPECT_EQ(m_chess.m_bPromote, 1);
        EXPECT_EQ(m_chess.get_type(c.m_nToRow, 2), c.m_nPawn);

        m_chess.after_promotion(kQueen);

        // after_promotion is given a kind without a color, so the color must come from the waiting
        // pawn: a white one becomes code 1, a black one code 7.
        const int color = c.m_nPawn < kBlack ? kWhite : kBlack;
        EXPECT_EQ(g_pan[c.m_nToRow][2].m_nType, color + kQueen);
        EXPECT_EQ(g_pan[c.m_nToRow][2].m_nColor, color);
        EXPECT_EQ(m_chess.get_type(c.m_nToRow, 2), color + kQueen);
        EXPECT_EQ(m_chess.get_color(c.m_nToRow, 2), color);
    }
}

// The lookup reads the target square and does not ask whether the move is legal: a pawn going from
// row 6 to row 1 still gets the code of the black pawn standing there.
TEST_F(BoardTest, MoveTakesItsTakeCodeFromTheRulesBoard)
{
    m_chess.init_ready(kWhite, kBlack);
    EXPECT_EQ(MMove(6, 0, 1, 0).m_nTake, kBlackPawn);
    EXPECT_EQ(MMove(6, 0, 4, 0).m_nTake, kTakeNone);
    MMove copy;
    copy.set(MMove(7, 4, 7, 6, kTakeCastle));
    EXPECT_EQ(copy.m_nFromRow, 7);
    EXPECT_EQ(copy.m_nFromCol, 4);
    EXPECT_EQ(copy.m_nToRow, 7);
    EXPECT_EQ(copy.m_nToCol, 6);
    EXPECT_EQ(copy.m_nTake, kTakeCastle);
}

TEST_F(BoardTest, BadArgumentsChangeNothing)
{
    m_chess.init_ready(kWhite, kBlack);
    // The played move gives the snapshot a pass square and a changed board, so a bad call that
    // reset the game would show up as a difference.
    ASSERT_TRUE(play(m_chess, 6, 4, 4, 4));
    const Snapshot before = Snapshot::of(m_chess);
    const MMove offBoard(6, 0, 8, 0, kTakeNone);
    const MMove badTake(6, 0, 5, 0, 40);

    m_chess.do_move(g_pan, offBoard, true);
    m_chess.do_move(g_pan, badTake, true);
    m_chess.undo_move(g_pan, MMove(-1, 0, 5, 0, kTakeNone), 0);
    m_chess.s_passrcast(8);
    m_chess.o_passrcast(-1);
    m_chess.after_promotion(kKing);
    m_chess.after_promotion(9);
    m_chess.set_move(9, 9, 9, 9);

    EXPECT_EQ(Snapshot::of(m_chess), before);
    // Off the board the readers return the same values as for an empty square, so callers cannot
    // tell the two apart.
    EXPECT_EQ(m_chess.get_type(8, 0), kEmpty);
    EXPECT_EQ(m_chess.get_color(0, -1), kNoColor);
    EXPECT_EQ(m_chess.evaluate(offBoard), 0);
}

}  // namespace
}  // namespace chess::test
