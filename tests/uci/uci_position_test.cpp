#include "uci_session_fixture.h"

namespace {

// The two fixed orientations. The option's third value, auto, is left out because its result
// depends on the side to move.
constexpr std::string_view kBottoms[] = {"white", "black"};

using UciPositionTest = UciSessionTest;

TEST_F(UciPositionTest, StartposWithMovesPlaysThemInOrder)
{
    EXPECT_TRUE(send("position startpos moves e2e4 e7e5 g1f3").empty());
    // The knight move sets the half-move clock to 1 and clears the en passant square left by e7e5.
    EXPECT_EQ(fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    // An empty move list is valid and gives the bare start position, dropping the moves of the
    // command before.
    EXPECT_TRUE(send("position startpos moves").empty());
    EXPECT_EQ(fen(), chess::kStartFen);
}

TEST_F(UciPositionTest, FenComesBackUnchangedInEitherOrientation)
{
    // Between them these cover full, partial and absent castling rights, an en passant square,
    // both sides to move, and counters other than 0 and 1.
    const std::string_view fens[] = {
        chess::kStartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 31",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const std::string_view bottom : kBottoms) {
        send("setoption name Bottom value " + std::string(bottom));
        for (const std::string_view text : fens) {
            SCOPED_TRACE(std::string(bottom) + " at the bottom: " + std::string(text));
            EXPECT_TRUE(send("position fen " + std::string(text)).empty());
            EXPECT_EQ(fen(), text);
        }
    }
}

TEST_F(UciPositionTest, BoardRowsFollowTheBottomColour)
{
    // White at the bottom: row 0 is rank 8, column 0 file a. Black at the
    // bottom: row 0 is rank 1, column 0 file h.
    send("setoption name Bottom value white");
    // The pieces stand asymmetrically, so a board mirrored or turned the wrong way gives different
    // rows. The rook on g1 is in column 6 with white at the bottom and in column 1 with black
    // there.
    send("position fen 7k/8/8/8/8/8/8/K5R1 w - - 0 1");
    std::vector<std::string> rows = board_rows();
    ASSERT_EQ(rows.size(), 8U);
    EXPECT_EQ(rows[0], ".......k");
    EXPECT_EQ(rows[7], "K.....R.");

    send("setoption name Bottom value black");
    // No new position is sent: the option alone has to turn the board already held.
    rows = board_rows();
    ASSERT_EQ(rows.size(), 8U);
    EXPECT_EQ(rows[0], ".R.....K");
    EXPECT_EQ(rows[7], "k.......");
}

TEST_F(UciPositionTest, CastlingIsTheKingsTwoSquareMove)
{
    struct Case {
        std::string_view m_szMove;
        std::string_view m_szAfter;
    };
    const Case cases[] = {
        {"e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
        {"e1f1 e8g8", "r4rk1/8/8/8/8/8/8/R4K1R w - - 2 2"},
        {"e1f1 e8c8", "2kr3r/8/8/8/8/8/8/R4K1R w - - 2 2"},
        // A rook that takes on, and leaves, the other side's corners keeps
        // its own side's other right.
        {"a1a8 e8d7 a8h8 d7e6 h8h7 e6d6 e1g1", "8/7R/3k4/8/8/8/8/5RK1 b - - 4 4"},
    };
    // With black at the bottom the kings stand on column 3 and king-side
    // castling goes towards column 0: both geometries must give one result.
    for (const std::string_view bottom : kBottoms) {
        send("setoption name Bottom value " + std::string(bottom));
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(bottom) + " at the bottom: " + std::string(test.m_szMove));
            EXPECT_TRUE(send("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves " + std::string(test.m_szMove)).empty());
            EXPECT_EQ(fen(), test.m_szAfter);
        }
    }
}

TEST_F(UciPositionTest, CastlingWithoutTheRightIsRefused)
{
    // The king-side squares are empty and the rook is on h1, so the absent K right is what forbids
    // e1g1.
    send("position fen r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1");
    const std::string before = fen();
    EXPECT_TRUE(is_error(send("position fen r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1 moves e1g1")));
    EXPECT_EQ(fen(), before);
}

TEST_F(UciPositionTest, PromotionTakesThePieceOfTheSuffix)
{
    struct Case {
        std::string_view m_szMove;
        std::string_view m_szAfter;
    };
    // The suffix is lower case for both colours, and the side to move decides the colour of the
    // new piece: c2c1n puts a black n on c1. Each promotion is a pawn move, so the half-move clock
    // returns to 0, even after a1a2 had raised it to 1.
    const Case cases[] = {
        {"a7a8q", "Q7/7k/8/8/8/8/2p5/K7 b - - 0 1"},
        {"a7a8r", "R7/7k/8/8/8/8/2p5/K7 b - - 0 1"},
        {"a7a8b", "B7/7k/8/8/8/8/2p5/K7 b - - 0 1"},
        {"a7a8n", "N7/7k/8/8/8/8/2p5/K7 b - - 0 1"},
        {"a1a2 c2c1n", "8/P6k/8/8/8/8/K7/2n5 w - - 0 2"},
    };
    for (const std::string_view bottom : kBottoms) {
        send("setoption name Bottom value " + std::string(bottom));
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(bottom) + " at the bottom: " + std::string(test.m_szMove));
            EXPECT_TRUE(send("position fen 8/P6k/8/8/8/8/2p5/K7 w - - 0 1 moves " + std::string(test.m_szMove)).empty());
            EXPECT_EQ(fen(), test.m_szAfter);
        }
    }
}

TEST_F(UciPositionTest, EnPassantFromAFenCapturesThePawnBeside)
{
    for (const std::string_view bottom : kBottoms) {
        SCOPED_TRACE(std::string(bottom) + " at the bottom");
        send("setoption name Bottom value " + std::string(bottom));
        // White's e5 pawn has black pawns on both sides, and the FEN names f6 as the en passant
        // square. The capture therefore lands on f6 and removes the pawn from f5, while the one on
        // d5 stays.
        EXPECT_TRUE(send("position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3 moves e5f6").empty());
        EXPECT_EQ(fen(), "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
        // Only the pawn that has just made its double step can be taken so.
        EXPECT_TRUE(is_error(send("position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3 moves e5d6")));
    }
}

TEST_F(UciPositionTest, RefusedMovesLeaveThePreviousPosition)
{
    const std::string_view lines[] = {
        "position startpos moves e2e5",              // not how a pawn moves
        "position startpos moves e7e5",              // not the side to move
        "position startpos moves e3e4",              // empty square
        "position startpos moves e2e4 e7e5 e4e5",    // a pawn never takes straight ahead
        "position startpos moves e2e4 f7f6 d1h5 e8f7",  // into check
        "position startpos moves e2e4q",             // not a promotion
        "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8",  // promotion piece missing
        "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8k",
        "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8Q",  // suffixes are lower case
        "position startpos moves e2",
        "position startpos moves e2e9",
        "position startpos moves i2i4",
        "position startpos moves e2e4e",
        "position startpos moves 0000",
        "position startpos moves E2E4",
        "position startpos moves e2e4 e7e5 e1e3",  // the whole command fails, not only its last move
    };
    // None of the refused lines passes through the position after d2d4, so a command that was
    // applied even in part would show up as a different FEN.
    send("position startpos moves d2d4");
    const std::string before = fen();
    for (const std::string_view line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(is_error(send(line)));
        EXPECT_EQ(fen(), before);
    }
}

TEST_F(UciPositionTest, RefusedFensLeaveThePreviousPosition)
{
    // The cases go from broken command syntax, through malformed FEN fields, to FENs that parse
    // but describe an impossible position. The one with RNBQQBNR has no white king, and the one
    // with e3 names an en passant square with no pawn having passed it.
    const std::string_view lines[] = {
        "position",
        "position nowhere",
        "position startpos e2e4",
        "position fen",
        "position fen moves e2e4",
        "position fen garbage",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQQBNR w KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqX - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1",     // king-side right without its rook
        "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1",   // black in check with white to move
        "position fen Pk6/8/8/8/8/8/8/4K3 w - - 0 1",     // pawn on the last rank
    };
    send("position startpos moves d2d4 d7d5");
    const std::string before = fen();
    for (const std::string_view line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(is_error(send(line)));
        EXPECT_EQ(fen(), before);
    }
}

TEST_F(UciPositionTest, RefusedPositionKeepsTheEngineBoardToo)
{
    // A refused set-up has used the engine's shared board: moves played after
    // it must still find the previous position there.
    send("position startpos moves e2e4");
    // The FEN itself is valid; the command fails at a7a8, which lacks its promotion suffix, so the
    // set-up has already begun when it is refused.
    send("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8 h7h8");
    // Black has 20 legal moves after e2e4: 16 by pawns and 4 by knights. The refused position
    // would give 7, three king moves and four promotions.
    EXPECT_TRUE(send("go perft 1").back().ends_with(": 20"));
    EXPECT_TRUE(send("position startpos moves e2e4 e7e5").empty());
    // The en passant square e6 is written after the double step even though no white pawn can
    // capture there.
    EXPECT_EQ(fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
}

}  // namespace
