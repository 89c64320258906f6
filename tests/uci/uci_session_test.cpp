/*
 * Checks the text side of a session: the replies to handshake and control commands, then which
 * option settings are taken or refused and how they change the board display. Each test gets a
 * fresh fixture, hence a new session with default options, and nothing set in one test reaches
 * another. Lines go in through send(), which clears the output, waits for any go to end and
 * returns that command's lines alone; fen() and board_rows() work by sending "d" the same way.
 * Both fixture names are aliases of one class and merely group the tests.
 */
#include "uci_session_fixture.h"

namespace {

using testing::ElementsAre;

using UciProtocolTest = UciSessionTest;

TEST_F(UciProtocolTest, UciNamesTheEngineAndItsOptions)
{
    // ElementsAre compares whole lines, their order and their number, so adding an option or
    // changing a default or range must be matched here.
    EXPECT_THAT(send("uci"), ElementsAre("id name Tidemark", "id author Tidemark developers",
                                         "option name Level type spin default 1 min 1 max 5",
                                         "option name Bottom type combo default auto var auto var white var black",
                                         "option name Threads type spin default 0 min 0 max 4",
                                         "option name RootScores type check default false", "uciok"));
}

TEST_F(UciProtocolTest, IsReadyAnswersReadyOk)
{
    EXPECT_THAT(send("isready"), ElementsAre("readyok"));
    // GUIs on Windows end their lines with a carriage return.
    EXPECT_THAT(send("isready\r"), ElementsAre("readyok"));
}

TEST_F(UciProtocolTest, QuitEndsTheSessionSilently)
{
    EXPECT_TRUE(send("quit").empty());
    // m_bRunning keeps what handle_line returned for the last line sent; false is how the session
    // asks its caller to stop reading.
    EXPECT_FALSE(m_bRunning);
}

TEST_F(UciProtocolTest, EmptyLinesAndSearchControlAreAnsweredWithNothing)
{
    // Every search has finished before the next line is read, so stop and
    // ponderhit have nothing left to do.
    for (const std::string_view line : {"", "   \t", "stop", "ponderhit", "debug on"}) {
        SCOPED_TRACE(line);
        // A lone newline would come back as one empty string, so this rules out even a blank line.
        EXPECT_TRUE(send(line).empty());
        EXPECT_TRUE(m_bRunning);
    }
}

TEST_F(UciProtocolTest, UnknownCommandsGetAnErrorLineAndTheSessionGoesOn)
{
    EXPECT_THAT(send("xyzzy 1 2"), ElementsAre("info string error unknown command xyzzy"));
    EXPECT_TRUE(m_bRunning);
    EXPECT_THAT(send("isready"), ElementsAre("readyok"));
}

TEST_F(UciProtocolTest, UciNewGameReturnsToTheInitialPosition)
{
    send("position startpos moves e2e4");
    // The e2e4 played before makes the reset visible: without it the FEN would equal kStartFen
    // anyway.
    EXPECT_TRUE(send("ucinewgame").empty());
    EXPECT_EQ(fen(), chess::kStartFen);
}

using UciOptionTest = UciSessionTest;

TEST_F(UciOptionTest, AcceptedOptionValuesAnswerNothing)
{
    for (const std::string_view line : {
             "setoption name Level value 1",
             "setoption name Level value 5",
             "setoption name level value 3",  // option names are not case-sensitive
             "setoption name Bottom value auto",
             "setoption name Bottom value white",
             "setoption name BOTTOM value Black",
             "setoption name Threads value 0",
             "setoption name Threads value 4",
             "setoption name RootScores value true",
             "setoption name rootscores value FALSE",
         }) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(send(line).empty());
    }
}

TEST_F(UciOptionTest, RefusedOptionCommandsGetAnErrorLine)
{
    // Numbers are tried just outside their ranges: 0 and 6 for Level's 1 to 5, -1 and 5 for
    // Threads' 0 to 4. "2x" shows that the whole word must be a number.
    for (const std::string_view line : {
             "setoption",
             "setoption Level value 2",
             "setoption name Level",
             "setoption name Level value 0",
             "setoption name Level value 6",
             "setoption name Level value 2x",
             "setoption name Level value -1",
             "setoption name Bottom value red",
             "setoption name Bottom value",
             "setoption name Threads value 5",
             "setoption name Threads value -1",
             "setoption name RootScores value 1",
             "setoption name RootScores",
             "setoption name Hash value 16",
         }) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(is_error(send(line)));
    }
}

TEST_F(UciOptionTest, BottomTurnsTheBoardOfThePositionHeld)
{
    struct Case {
        std::string_view m_szBottom;
        // With black at the bottom, row 0 is rank 1 read from file h to a, so RNBQKBNR appears as
        // RNBKQBNR, king before queen.
        std::string_view m_szBottomLine;
        std::string_view m_szRow0;
        std::string_view m_szRow7;
    };
    // After 1. e4 black is to move: auto puts white at the bottom.
    const Case cases[] = {
        {"auto", "Bottom: white", "rnbqkbnr", "RNBQKBNR"},
        {"black", "Bottom: black", "RNBKQBNR", "rnbkqbnr"},
        {"white", "Bottom: white", "rnbqkbnr", "RNBQKBNR"},
    };
    // Set once, outside the loop: each setoption has to turn the board already held, without a new
    // position command.
    send("position startpos moves e2e4");
    const std::string before = fen();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_szBottom);
        send("setoption name Bottom value " + std::string(test.m_szBottom));
        const std::vector<std::string> display = send("d");
        EXPECT_NE(std::find(display.begin(), display.end(), test.m_szBottomLine), display.end());
        const std::vector<std::string> rows = board_rows();
        // Stops the test before rows[0] and rows[7] are read, since board_rows() returns fewer
        // rows when the display is short.
        ASSERT_EQ(rows.size(), 8U);
        EXPECT_EQ(rows[0], test.m_szRow0);
        EXPECT_EQ(rows[7], test.m_szRow7);
        EXPECT_EQ(fen(), before);
    }
}

TEST_F(UciOptionTest, AutoBottomPutsTheSideNotToMoveAtTheBottom)
{
    send("position startpos");
    EXPECT_EQ(board_rows().front(), "RNBKQBNR");  // white on top, black at the bottom
    send("position startpos moves g1f3");
    EXPECT_EQ(board_rows().front(), "rnbqkbnr");
    // The side to move is taken after the moves: black's king step leaves white to move, so row 0
    // is rank 1 and e1 falls on column 3 (h, g, f, e). White at the bottom would show the king on
    // d8 in that same column, as a small k.
    send("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d8");
    EXPECT_EQ(board_rows().front(), "...K....");  // white to move: white on top, files from h
}

// A GUI shows every info line as analysis: the root scores stay out unless asked for.
TEST_F(UciOptionTest, GoPrintsNoRootScoresByDefault)
{
    send("position startpos");
    const std::vector<std::string> lines = send("go");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("info depth ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("bestmove ")) << lines[1];
}

}  // namespace
