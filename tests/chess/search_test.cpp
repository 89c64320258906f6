#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "chess/fen.h"
#include "chess/mchess.h"
#include "counting_new.h"
#include "reference_search.h"
#include "test_positions.h"

namespace chess::test {
namespace {

constexpr int kMateScore = 99992;

std::time_t g_nClockSeconds = 0;
std::time_t test_clock() { return g_nClockSeconds; }

// The C library's first draw after seeding with seconds, as the engine draws.
int draw_after(std::time_t seconds)
{
    std::srand(static_cast<unsigned>(seconds));
    return std::rand();
}

// Seconds whose draw gives remainder `wanted` modulo `divisor`.
std::time_t seconds_drawing(int wanted, int divisor)
{
    std::time_t seconds = 1;
    while (draw_after(seconds) % divisor != wanted)
        ++seconds;
    return seconds;
}

bool same_move(const MMove& a, const MMove& b)
{
    return a.m_nFromRow == b.m_nFromRow && a.m_nFromCol == b.m_nFromCol && a.m_nToRow == b.m_nToRow
        && a.m_nToCol == b.m_nToCol && a.m_nTake == b.m_nTake;
}

class SearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_nClockSeconds = 1000;
        m_chess.m_pSeedClock = test_clock;
    }

    // Sets up fen with the side to move at the top, where the computer plays.
    void set_computer_to_move(std::string_view fen)
    {
        const FenSetup probe = set_fen(m_chess, fen, kWhite);
        ASSERT_TRUE(probe.m_bOk) << probe.m_strError;
        set_fen_or_fail(m_chess, fen, other_color(probe.m_nSideToMove));
    }

    // The root score play_ai gave to move, or fails.
    int scored(const MMove& move) const
    {
        for (int i = 0; i < m_chess.m_nScoredCount; ++i)
            if (same_move(m_chess.m_scored[i].m_move, move))
                return m_chess.m_scored[i].m_nScore;
        ADD_FAILURE() << "move not scored";
        return 0;
    }

    MChess m_chess;
};

TEST_F(SearchTest, HorizonFollowsLevelAndCaptures)
{
    struct Case {
        int m_nLevel;
        int m_nTopTakes;
        int m_nBottomTakes;
        int m_nHorizon;
    };
    const Case cases[] = {
        {0, 0, 0, 6}, {1, 0, 0, 5}, {2, 0, 0, 4}, {3, 0, 0, 3}, {4, 0, 0, 2},
        // Eight captures in the game search one ply deeper, except at level 4.
        {0, 4, 4, 5}, {3, 0, 8, 2}, {4, 4, 4, 2}, {2, 7, 0, 4},
        // Twelve captures by the computer search 7 plies at every level.
        {0, 12, 0, 1}, {4, 12, 0, 1}, {2, 11, 9, 3},
        // Levels out of range are played as the nearest level.
        {-3, 0, 0, 6}, {9, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.m_nLevel << " takes " << c.m_nTopTakes << "/" << c.m_nBottomTakes);
        m_chess.m_nTopTakes = c.m_nTopTakes;
        m_chess.m_nBottomTakes = c.m_nBottomTakes;
        m_chess.set_horizon(c.m_nLevel);
        EXPECT_EQ(m_chess.m_nLeafPly, c.m_nHorizon);
    }
}

TEST_F(SearchTest, EvaluateAddsThePositionalTermsFromBlacksSide)
{
    struct Case {
        const char* m_szName;
        int m_nBottom;
        int m_nTakes;  // captures so far in the game
        std::vector<Piece> m_pieces;
        MMove m_move;
        int m_nScore;
    };
    // Worked by hand: 15 against a mover whose piece is dearer than what it
    // takes, then the piece's own terms; black's gains count positive.
    const Case cases[] = {
        {"pawn double step on an edge column", kWhite, 0, {{6, 0, kWhitePawn}}, {6, 0, 4, 0, kTakeNone}, 15 - 5 - 3},
        {"pawn double step on column 2", kWhite, 0, {{6, 2, kWhitePawn}}, {6, 2, 4, 2, kTakeNone}, 15 - 5 - 5},
        {"pawn double step in the centre", kWhite, 0, {{6, 3, kWhitePawn}}, {6, 3, 4, 3, kTakeNone}, 15 - 5 - 10},
        {"top pawn double step", kWhite, 0, {{1, 5, kBlackPawn}}, {1, 5, 3, 5, kTakeNone}, -15 + 5 + 5},
        {"top white pawn steps down", kBlack, 0, {{1, 0, kWhitePawn}}, {1, 0, 3, 0, kTakeNone}, 15 - 5 - 3},
        {"pawn takes toward the centre", kWhite, 0, {{4, 2, kWhitePawn}, {3, 3, kBlackKnight}}, {4, 2, 3, 3, kBlackKnight},
         -5 - 10},
        {"pawn takes away from the centre", kWhite, 0, {{4, 3, kWhitePawn}, {3, 2, kBlackPawn}}, {4, 3, 3, 2, kBlackPawn},
         -5 + 10},
        {"pawn takes en passant", kWhite, 0, {{3, 4, kWhitePawn}, {3, 3, kBlackPawn}}, {3, 4, 2, 3, kTakeEnPassant}, -5 - 10},
        {"pawn reaches the last row", kWhite, 0, {{1, 0, kWhitePawn}}, {1, 0, 0, 0, kTakeNone}, 15 - 5 - 610},
        {"knight into the centre and forward", kWhite, 0, {{0, 1, kBlackKnight}}, {0, 1, 2, 2, kTakeNone}, -15 + 5 + 5},
        {"knight forward from inside the centre rows", kWhite, 0, {{2, 2, kBlackKnight}}, {2, 2, 4, 3, kTakeNone}, -15 + 5},
        {"knight forward to the edge column", kWhite, 0, {{7, 6, kWhiteKnight}}, {7, 6, 5, 7, kTakeNone}, 15 - 5},
        {"knight forward to column 0", kWhite, 0, {{7, 1, kWhiteKnight}}, {7, 1, 5, 0, kTakeNone}, 15},
        {"knight backward", kWhite, 0, {{2, 0, kBlackKnight}}, {2, 0, 1, 2, kTakeNone}, -15},
        {"bishop into the centre from a corner", kWhite, 0, {{7, 0, kWhiteBishop}}, {7, 0, 5, 2, kTakeNone}, 15 - 5},
        {"bishop from a centre column", kWhite, 0, {{7, 2, kWhiteBishop}}, {7, 2, 4, 5, kTakeNone}, 15},
        {"queen takes a rook", kWhite, 0, {{0, 3, kBlackQueen}, {4, 3, kWhiteRook}}, {0, 3, 4, 3, kWhiteRook}, -15},
        {"rook takes a queen", kWhite, 0, {{0, 3, kBlackRook}, {4, 3, kWhiteQueen}}, {0, 3, 4, 3, kWhiteQueen}, 0},
        {"king along its back row", kWhite, 0, {{7, 4, kWhiteKing}}, {7, 4, 7, 5, kTakeNone}, 15},
        {"king leaves its back row early", kWhite, 8, {{7, 4, kWhiteKing}}, {7, 4, 6, 4, kTakeNone}, 15 + 15},
        {"king leaves its back row in the middle game", kWhite, 9, {{7, 4, kWhiteKing}}, {7, 4, 6, 4, kTakeNone}, 15},
        {"king castles", kWhite, 0, {{7, 4, kWhiteKing}, {7, 7, kWhiteRook}}, {7, 4, 7, 6, kTakeCastle}, 15},
        {"king late in the game, away from the centre", kWhite, 24, {{4, 4, kWhiteKing}}, {4, 4, 5, 5, kTakeNone},
         15 + 10 + 10},
        {"king late in the game, toward the centre", kWhite, 24, {{4, 4, kWhiteKing}}, {4, 4, 3, 3, kTakeNone}, 15 - 10 - 10},
        {"black king late in the game, off the edge", kWhite, 30, {{0, 7, kBlackKing}}, {0, 7, 1, 6, kTakeNone},
         -15 + 10 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        set_pieces(m_chess, c.m_nBottom, c.m_pieces);
        m_chess.m_nTopTakes = c.m_nTakes / 2;
        m_chess.m_nBottomTakes = c.m_nTakes - c.m_nTakes / 2;
        m_chess.s_passrcast(0);
        m_chess.do_move(g_pan, c.m_move, true);
        EXPECT_EQ(m_chess.evaluate(c.m_move), c.m_nScore);
        m_chess.undo_move(g_pan, c.m_move, 0);
    }
}

TEST_F(SearchTest, PieceValuesOfTheSearch)
{
    const int expected[kTakeCodeCount] = {99999, 1800, 1000, 610, 590, 200, 99999, 1800, 1000, 610, 590, 200, 0, 200, 150};
    for (int code = 0; code < kTakeCodeCount; ++code)
        EXPECT_EQ(kPieceValue[code], expected[code]) << code;
}

TEST_F(SearchTest, AnEqualRootScoreTakesTheMoveOnAnEvenDraw)
{
    // White has nothing left to move, so every reply level returns the root
    // move's own score: eight king steps of 15 against black, all equal. Each
    // tie goes to the later move on an even draw and stays on an odd one;
    // all lie within 10 of the best, so the root loop's choice is played.
    struct Case {
        int m_nDrawParity;
        MMove m_chosen;
    };
    const Case cases[] = {{0, {3, 3, 2, 4, kTakeNone}}, {1, {3, 3, 2, 3, kTakeNone}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nDrawParity);
        set_pieces(m_chess, kWhite, {{3, 3, kBlackKing}});
        m_chess.m_cRcast[3] = 1;
        m_chess.m_nTopTakes = m_chess.m_nBottomTakes = 5;
        g_nClockSeconds = seconds_drawing(c.m_nDrawParity, 2);
        m_chess.play_ai(0);
        ASSERT_EQ(m_chess.m_nScoredCount, 8);
        for (int i = 0; i < m_chess.m_nScoredCount; ++i)
            EXPECT_EQ(m_chess.m_scored[i].m_nScore, -15) << i;
        EXPECT_TRUE(same_move(m_chess.m_curMove, c.m_chosen));
    }
}

TEST_F(SearchTest, LevelZeroLooksOnlyAtTheRepliesToItsRootMoves)
{
    m_chess.init_ready(kWhite, kBlack);
    ASSERT_TRUE(play(m_chess, "e2e4"));
    m_chess.play_ai(0);
    EXPECT_EQ(m_chess.m_nLeafPly, 6);
    EXPECT_EQ(m_chess.m_nScoredCount, 20);
    EXPECT_EQ(m_chess.m_nPlyCount[7], 20);
    // Lists 0 and 1 belong to the game-end test that follows the move.
    for (int ply = 2; ply < 6; ++ply)
        EXPECT_EQ(m_chess.m_nPlyCount[ply], 0) << "no list below the first reply level: " << ply;
    EXPECT_EQ(g_pan[m_chess.m_nLastToRow][m_chess.m_nLastToCol].m_nColor, kBlack);
}

TEST_F(SearchTest, LeafLevelScoresCapturesWithASmallBonusOnly)
{
    struct Case {
        const char* m_szName;
        std::vector<Piece> m_pieces;
        MMove m_capture;
        int m_nBonus;
    };
    // Black moves at a leaf level. The capture is the best of black's moves,
    // so the level's value is the capture's positional score plus its bonus.
    const Case cases[] = {
        {"knight takes queen", {{2, 2, kBlackKnight}, {4, 3, kWhiteQueen}}, {2, 2, 4, 3, kWhiteQueen}, 200},
        {"queen takes knight", {{2, 2, kBlackQueen}, {4, 4, kWhiteKnight}}, {2, 2, 4, 4, kWhiteKnight}, 10},
        {"knight takes pawn", {{2, 2, kBlackKnight}, {4, 3, kWhitePawn}}, {2, 2, 4, 3, kWhitePawn}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<Piece> pieces = c.m_pieces;
        pieces.push_back({0, 7, kBlackKing});
        pieces.push_back({7, 0, kWhiteKing});
        set_pieces(m_chess, kWhite, pieces);
        m_chess.s_passrcast(0);
        m_chess.do_move(g_pan, c.m_capture, true);
        const int positional = m_chess.evaluate(c.m_capture);
        m_chess.undo_move(g_pan, c.m_capture, 0);
        const Snapshot before = Snapshot::of(m_chess);

        m_chess.m_nLeafPly = 6;
        EXPECT_EQ(m_chess.get_max(6, -99999, 99999, 0), positional + c.m_nBonus);
        EXPECT_EQ(Snapshot::of(m_chess), before);
    }
}

TEST_F(SearchTest, AboveTheLeafTheCapturedPieceCountsInFull)
{
    set_pieces(m_chess, kWhite, {{2, 2, kBlackKnight}, {4, 3, kWhiteQueen}, {0, 7, kBlackKing}, {7, 0, kWhiteKing}});
    m_chess.m_nLeafPly = 5;
    // Black takes the queen (1800) with a forward knight step (5); white's
    // best reply at the leaf is a king step along its back row or castling,
    // 15 against white.
    EXPECT_EQ(m_chess.get_max(6, -99999, 99999, 0), 1800 + 5 + 15);
}

TEST_F(SearchTest, FindsTheBackRowMateFromLevelOne)
{
    const std::vector<Piece> pieces = {{0, 4, kBlackKing}, {0, 0, kBlackRook}, {7, 7, kWhiteKing}, {6, 6, kWhitePawn},
                                       {6, 7, kWhitePawn}};
    // Both kings have moved: castling, worth 150 at the root, is no option.
    const auto set_up = [&] {
        set_pieces(m_chess, kWhite, pieces);
        m_chess.m_cRcast[0] = m_chess.m_cRcast[3] = 1;
    };
    set_up();
    m_chess.play_ai(1);
    EXPECT_TRUE(same_move(m_chess.m_curMove, MMove(0, 0, 7, 0, kTakeNone)));
    EXPECT_EQ(scored(MMove(0, 0, 7, 0, kTakeNone)), kMateScore + 5);
    EXPECT_EQ(m_chess.m_bMate, 1);
    EXPECT_EQ(g_pan[7][0].m_nType, kBlackRook);
    EXPECT_EQ(m_chess.get_type(7, 0), kBlackRook);

    // Level 0 does not see it: the first root move stands, and every later one
    // meets a reply at or below the best so far and gets the first level's sentinel.
    set_up();
    m_chess.play_ai(0);
    EXPECT_TRUE(same_move(m_chess.m_curMove, MMove(0, 0, 0, 1, kTakeNone)));
    ASSERT_GT(m_chess.m_nScoredCount, 1);
    EXPECT_TRUE(same_move(m_chess.m_scored[0].m_move, MMove(0, 0, 0, 1, kTakeNone)));
    for (int i = 1; i < m_chess.m_nScoredCount; ++i)
        EXPECT_EQ(m_chess.m_scored[i].m_nScore, -(kMateScore + 6)) << i;
    EXPECT_EQ(m_chess.m_bMate, 0);
}

TEST_F(SearchTest, LateInTheGameNeverStalematesWhenItHasAChoice)
{
    // Queen b5-b3 would stalemate the white king on a1.
    const std::vector<Piece> pieces = {{3, 1, kBlackQueen}, {0, 7, kBlackKing}, {7, 0, kWhiteKing}};
    const MMove stalemating(3, 1, 5, 1, kTakeNone);
    set_pieces(m_chess, kWhite, pieces);
    m_chess.m_cRcast[0] = m_chess.m_cRcast[3] = 1;
    m_chess.m_nTopTakes = 14;
    m_chess.play_ai(0);
    EXPECT_EQ(m_chess.m_nScoredCount, m_chess.m_nPlyCount[7] - 1);
    for (int i = 0; i < m_chess.m_nScoredCount; ++i)
        EXPECT_FALSE(same_move(m_chess.m_scored[i].m_move, stalemating)) << i;
    EXPECT_FALSE(same_move(m_chess.m_curMove, stalemating));
    EXPECT_EQ(m_chess.m_bStalemate, 0);
}

TEST_F(SearchTest, LateInTheGameEveryMoveStalematingPlaysTheFirstRootMove)
{
    // White's king on (7, 0) is walled in by its bishop and two pawns, which
    // the black pawns block; the black pawns guard (6, 1). Whatever black's
    // king does, white has no move.
    set_pieces(m_chess, kWhite,
               {{7, 0, kWhiteKing}, {7, 1, kWhiteBishop}, {6, 0, kWhitePawn}, {6, 2, kWhitePawn}, {5, 0, kBlackPawn},
                {5, 2, kBlackPawn}, {0, 7, kBlackKing}});
    m_chess.m_cRcast[0] = m_chess.m_cRcast[3] = 1;
    m_chess.m_nTopTakes = 14;
    m_chess.play_ai(0);
    EXPECT_EQ(m_chess.m_nPlyCount[7], 3);
    EXPECT_EQ(m_chess.m_nScoredCount, 0);
    EXPECT_TRUE(same_move(m_chess.m_curMove, MMove(0, 7, 1, 7, kTakeNone)));
    EXPECT_EQ(g_pan[1][7].m_nType, kBlackKing);
    EXPECT_EQ(m_chess.m_bStalemate, 1);
}

TEST_F(SearchTest, ChoosesAmongTheMovesNearTheBest)
{
    struct Case {
        const char* m_szName;
        int m_nTopColor;
        std::vector<int> m_nScores;
        int m_nWindow;  // moves within 10 of the best, or 0 when all are
    };
    const Case cases[] = {
        {"black, one far behind", kBlack, {20, 15, 0}, 2},
        {"black, sorted first", kBlack, {0, 15, 20}, 2},
        {"black, all within 10", kBlack, {20, 15, 12}, 0},
        {"white, one far behind", kWhite, {-20, 0, -15}, 2},
        {"single move", kBlack, {7}, 0},
    };
    const MMove stands(1, 1, 2, 2, kTakeNone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const int count = static_cast<int>(c.m_nScores.size());
        std::vector<int> best = c.m_nScores;
        std::stable_sort(best.begin(), best.end(), [&](int a, int b) { return c.m_nTopColor == kBlack ? a > b : a < b; });
        for (int pick = 0; pick < std::max(c.m_nWindow, 1); ++pick) {
            SCOPED_TRACE(pick);
            m_chess.m_nTopColor = c.m_nTopColor;
            m_chess.m_nScoredCount = count;
            for (int i = 0; i < count; ++i) {
                m_chess.m_scored[i].m_move.set(6, i, 5, i, kTakeNone);
                m_chess.m_scored[i].m_nScore = c.m_nScores[i];
            }
            g_nClockSeconds = seconds_drawing(pick, std::max(c.m_nWindow, 1));

            const MMove chosen = m_chess.choose_scored_move(stands);

            for (int i = 0; i < count; ++i)
                EXPECT_EQ(m_chess.m_scored[i].m_nScore, best[i]) << "sorted best first";
            if (c.m_nWindow == 0) {
                EXPECT_TRUE(same_move(chosen, stands));
                continue;
            }
            EXPECT_TRUE(same_move(chosen, m_chess.m_scored[pick].m_move));
        }
    }
}

TEST_F(SearchTest, SameSecondSameMove)
{
    const std::string_view fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    set_computer_to_move(fen);
    m_chess.play_ai(2);
    const MMove first = m_chess.m_curMove;
    set_computer_to_move(fen);
    m_chess.play_ai(2);
    EXPECT_TRUE(same_move(m_chess.m_curMove, first));
    EXPECT_EQ(MChess().m_pSeedClock, &MChess::default_seed_clock);
}

TEST_F(SearchTest, DoesNothingWithoutAMoveToPlay)
{
    set_pieces(m_chess, kWhite, {{7, 0, kWhiteKing}});
    const Snapshot before = Snapshot::of(m_chess);
    m_chess.play_ai(3);
    EXPECT_EQ(Snapshot::of(m_chess), before);
    EXPECT_EQ(m_chess.m_nLastToRow, -1);
    EXPECT_EQ(m_chess.m_nScoredCount, 0);
}

// Positions for the search with the side to move at the top.
const std::string_view kSearchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/1q3PPP/3R2K1 b - - 0 1",
    "8/8/8/4k3/8/8/4K3/4Q3 w - - 0 1",
    "8/5k2/8/8/8/8/1q6/K7 b - - 0 1",
    // Pawns a step from promotion on both sides, and a knight that can take a rook.
    "8/1P3k2/8/8/8/8/6p1/K7 w - - 0 1",
    "3r2k1/6pp/8/4N3/8/8/5PPP/3R2K1 w - - 0 1",
    // An en-passant capture at the root, searched a ply deeper like any capture.
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    // A promotion that captures, castling rights, and minor pieces within reach of cheaper ones.
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// The computer has made 12 or more captures and keeps most of its army: every
// level searches 7 plies, root captures 8 below level 4.
const std::string_view kDeepEndgamePositions[] = {
    "r3k3/3q4/8/3b4/8/2NBBN2/PPPQ1PPP/R4RK1 w q - 0 1",
    "3qk3/4r3/8/8/8/2NBBN2/PPPQ1PPP/R4RK1 w - - 0 1",
    "r5k1/6pp/8/8/8/2N1B3/PP1Q1PPP/R4RK1 w - - 0 1",
};

class SearchAgreesTest : public testing::TestWithParam<std::tuple<std::string_view, int>> {
protected:
    MChess m_chess;
};

// The root list and the scored moves in their final order, for comparing two searches.
struct RootRecord {
    std::vector<std::tuple<int, int, int, int, int, int>> m_entries;
    bool operator==(const RootRecord&) const = default;

    static RootRecord of(const MChess& chess)
    {
        RootRecord record;
        for (int i = 0; i < chess.m_nPlyCount[7]; ++i) {
            const MMove& move = chess.m_plyMove[7][i];
            record.m_entries.emplace_back(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake, -1);
        }
        for (int i = 0; i < chess.m_nScoredCount; ++i) {
            const MMove& move = chess.m_scored[i].m_move;
            record.m_entries.emplace_back(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake,
                                          chess.m_scored[i].m_nScore);
        }
        return record;
    }
};

// The engine scores leaf moves without making them, walks its lists in place
// and shares the root moves among threads; on one thread and on several the
// scores and the move played must be exactly those of the plain algorithm.
TEST_P(SearchAgreesTest, RootScoresMatchThePlainAlgorithm)
{
    const auto& [fen, level] = GetParam();
    constexpr std::time_t kSeconds = 77;
    g_nClockSeconds = kSeconds;
    m_chess.m_pSeedClock = test_clock;
    const FenSetup probe = set_fen(m_chess, fen, kWhite);
    ASSERT_TRUE(probe.m_bOk);
    const int bottom = other_color(probe.m_nSideToMove);
    set_fen_or_fail(m_chess, fen, bottom);
    const Snapshot before = Snapshot::of(m_chess);
    const RootSearch expected = reference_root_search(m_chess, level, kSeconds);
    ASSERT_EQ(Snapshot::of(m_chess), before);

    // The last way searches every root move and reply under no bound from
    // the others, as a thread may when the others are slow: the merge must
    // still give the plain loop's scores.
    struct Way {
        int m_nThreads;
        bool m_bUnbounded;
    };
    const bool deep = std::find(std::begin(kDeepEndgamePositions), std::end(kDeepEndgamePositions), fen)
        != std::end(kDeepEndgamePositions);
    std::vector<Way> ways = {{1, false}, {kMaxSearchThreads, false}};
    // Without bounds the long searches would take minutes.
    if (!deep)
        ways.push_back({1, true});
    std::vector<RootRecord> records;
    for (const Way& way : ways) {
        SCOPED_TRACE(testing::Message() << way.m_nThreads << " threads" << (way.m_bUnbounded ? ", unbounded" : ""));
        set_fen_or_fail(m_chess, fen, bottom);
        m_chess.set_search_threads(way.m_nThreads);
        m_chess.m_bUnboundedSearch = way.m_bUnbounded;
        m_chess.play_ai(level);

        EXPECT_TRUE(same_move(m_chess.m_curMove, expected.m_chosen));
        ASSERT_EQ(m_chess.m_nScoredCount, static_cast<int>(expected.m_scores.size()));
        for (const RootScore& root : expected.m_scores) {
            SCOPED_TRACE(testing::Message() << root.m_move.m_nFromRow << root.m_move.m_nFromCol << "-"
                                            << root.m_move.m_nToRow << root.m_move.m_nToCol);
            int found = 0;
            for (int i = 0; i < m_chess.m_nScoredCount; ++i) {
                if (same_move(m_chess.m_scored[i].m_move, root.m_move)) {
                    EXPECT_EQ(m_chess.m_scored[i].m_nScore, root.m_nScore);
                    ++found;
                }
            }
            EXPECT_EQ(found, 1);
        }
        records.push_back(RootRecord::of(m_chess));
    }
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i], records[0]) << "way " << i;
}

std::string position_name(const testing::TestParamInfo<SearchAgreesTest::ParamType>& info)
{
    const std::string_view fen = std::get<0>(info.param);
    const auto* position = std::find(std::begin(kSearchPositions), std::end(kSearchPositions), fen);
    const std::string name = position != std::end(kSearchPositions)
        ? "Position" + std::to_string(position - std::begin(kSearchPositions))
        : "DeepEndgame"
            + std::to_string(std::find(std::begin(kDeepEndgamePositions), std::end(kDeepEndgamePositions), fen)
                             - std::begin(kDeepEndgamePositions));
    return name + "Level" + std::to_string(std::get<1>(info.param));
}

// Every level on every position.
INSTANTIATE_TEST_SUITE_P(Positions, SearchAgreesTest,
                         testing::Combine(testing::ValuesIn(kSearchPositions), testing::Values(0, 1, 2, 3, 4)),
                         position_name);
// Late in the game every level has the same horizon; only level 4 searches
// root captures no deeper, and the second position has none.
INSTANTIATE_TEST_SUITE_P(DeepEndgames, SearchAgreesTest,
                         testing::Values(std::tuple(kDeepEndgamePositions[0], 0), std::tuple(kDeepEndgamePositions[0], 4),
                                         std::tuple(kDeepEndgamePositions[1], 4), std::tuple(kDeepEndgamePositions[2], 0),
                                         std::tuple(kDeepEndgamePositions[2], 4)),
                         position_name);

// Every legal move of color on g_pan, as the game screen finds them.
std::vector<MMove> legal_moves(MChess& chess, int color)
{
    std::vector<MMove> moves;
    for (int row = 0; row < kBoardSize; ++row) {
        for (int col = 0; col < kBoardSize; ++col) {
            if (g_pan[row][col].m_nColor != color)
                continue;
            int rows[kMaxPieceMoves];
            int cols[kMaxPieceMoves];
            const int count = chess.find_all_move(rows, cols, row, col, nullptr, 0);
            for (int j = 0; j < count; ++j)
                if (chess.is_move_check(row, col, rows[j], cols[j]))
                    moves.push_back(chess.m_candMove[j]);
        }
    }
    return moves;
}

// Positions from random games, the moves drawn from a fixed seed, stopped
// after 10 to 159 plies: the shortcuts of the search meet many positions no
// one would pick by hand, and each must leave every score as it was.
TEST_F(SearchTest, AgreesWithThePlainAlgorithmAfterSeededRandomGames)
{
    constexpr int kPositions = 30;
    constexpr int kDeepEndgameTakes = 12;
    std::mt19937 random(12345);
    int checked = 0;
    while (checked < kPositions) {
        m_chess.init_ready(kWhite, kBlack);
        int side = kWhite;
        const int stopAt = 10 + static_cast<int>(random() % 150);
        bool bEnded = false;
        for (int ply = 0; ply < stopAt && !bEnded; ++ply) {
            const std::vector<MMove> moves = legal_moves(m_chess, side);
            bEnded = moves.empty() || m_chess.m_bDrawMaterial;
            if (bEnded)
                break;
            const MMove move = moves[random() % moves.size()];
            ASSERT_TRUE(play(m_chess, move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol));
            if (m_chess.m_bPromote)
                m_chess.after_promotion(kQueen);
            side = other_color(side);
            bEnded = m_chess.m_bMate || m_chess.m_bStalemate;
        }
        if (bEnded)
            continue;
        const std::string fen = get_fen(m_chess, side);
        ++checked;
        for (int level = 0; level < kAiLevelCount; ++level) {
            set_fen_or_fail(m_chess, fen, other_color(side));
            // Late in the game every level searches 7 plies: two of them are enough.
            if (m_chess.m_nTopTakes >= kDeepEndgameTakes && level > 1)
                continue;
            const RootSearch expected = reference_root_search(m_chess, level, g_nClockSeconds);
            for (const int threads : {1, kMaxSearchThreads}) {
                SCOPED_TRACE(testing::Message() << fen << " level " << level << " on " << threads << " threads");
                set_fen_or_fail(m_chess, fen, other_color(side));
                m_chess.set_search_threads(threads);
                m_chess.play_ai(level);
                EXPECT_TRUE(same_move(m_chess.m_curMove, expected.m_chosen));
                ASSERT_EQ(m_chess.m_nScoredCount, static_cast<int>(expected.m_scores.size()));
                for (const RootScore& root : expected.m_scores)
                    EXPECT_EQ(scored(root.m_move), root.m_nScore);
            }
        }
    }
}

TEST_F(SearchTest, BoardIsRestoredExactlyAroundTheSearch)
{
    for (const std::string_view fen : kSearchPositions) {
        for (const int level : {1, 4}) {
            SCOPED_TRACE(testing::Message() << fen << " level " << level);
            set_computer_to_move(fen);
            const Snapshot before = Snapshot::of(m_chess);
            // What the board must look like: the position before with the chosen move made.
            MChess expected;
            expected.m_nBottomColor = m_chess.m_nBottomColor;
            expected.m_nTopColor = m_chess.m_nTopColor;
            for (int flag = 0; flag < kCastleFlagCount; ++flag)
                expected.m_cRcast[flag] = m_chess.m_cRcast[flag];
            expected.m_nPassRow = m_chess.m_nPassRow;
            expected.m_nPassCol = m_chess.m_nPassCol;

            m_chess.play_ai(level);

            MStone board[kBoardSize][kBoardSize];
            for (int row = 0; row < kBoardSize; ++row)
                for (int col = 0; col < kBoardSize; ++col)
                    board[row][col].set(before.m_nType[row][col], before.m_nColor[row][col]);
            expected.do_move(board, m_chess.m_curMove, true);
            EXPECT_EQ(Snapshot::of(m_chess), Snapshot::of(expected, board));
            EXPECT_EQ(Snapshot::of(m_chess, m_chess.m_pan), Snapshot::of(m_chess));
        }
    }
}

TEST_F(SearchTest, SearchLevelsLeaveTheBoardAlone)
{
    set_computer_to_move(kSearchPositions[1]);
    const Snapshot before = Snapshot::of(m_chess);
    for (const int leafPly : {6, 5, 4}) {
        SCOPED_TRACE(leafPly);
        m_chess.m_nLeafPly = leafPly;
        m_chess.get_max(6, -99999, 99999, 0);
        EXPECT_EQ(Snapshot::of(m_chess), before);
        m_chess.get_min(6, -99999, 99999, 0);
        EXPECT_EQ(Snapshot::of(m_chess), before);
    }
}

TEST_F(SearchTest, AllocatesNothingWhileItSearches)
{
    for (const int threads : {1, kMaxSearchThreads}) {
        m_chess.set_search_threads(threads);
        // The first search that needs them starts the threads.
        set_computer_to_move(kSearchPositions[1]);
        m_chess.play_ai(4);
        for (const std::string_view fen : {kSearchPositions[1], kSearchPositions[2], kSearchPositions[5]}) {
            SCOPED_TRACE(testing::Message() << fen << " on " << threads << " threads");
            set_computer_to_move(fen);
            const std::size_t before = g_nAllocationCount.load();
            m_chess.play_ai(4);
            EXPECT_EQ(g_nAllocationCount.load(), before);
        }
    }
}

int running_threads()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// An engine that never searches deep enough to share (two players, a
// replay, the records tool) never starts a thread.
TEST_F(SearchTest, StartsItsThreadsWithTheFirstSearchThatSharesThem)
{
    // A thread runtime may start a helper of its own with the first thread a
    // process makes (ThreadSanitizer does): make one first, so that the
    // counts below see the search's threads only.
    std::thread([] {}).join();
    const int before = running_threads();
    m_chess.set_search_threads(kMaxSearchThreads);
    m_chess.init_ready(kWhite, kBlack);
    ASSERT_TRUE(play(m_chess, "e2e4"));
    EXPECT_EQ(running_threads(), before);
    m_chess.play_ai(0);
    EXPECT_EQ(running_threads(), before) << "two plies are searched on the calling thread";
    set_computer_to_move(kSearchPositions[1]);
    m_chess.play_ai(4);
    EXPECT_EQ(running_threads(), before + kMaxSearchThreads - 1);
}

// Everything a search may write, for checking that a stopped one wrote nothing.
struct SearchState {
    Snapshot m_board;
    RootRecord m_roots;
    std::vector<std::tuple<int, int, int, int, int>> m_lists;
    std::vector<int> m_counts;
    std::vector<int> m_fields;
    bool operator==(const SearchState&) const = default;

    static SearchState of(const MChess& chess)
    {
        SearchState state{Snapshot::of(chess), RootRecord::of(chess), {}, {}, {}};
        for (int list = 0; list < kSaveSlotCount; ++list) {
            state.m_counts.push_back(chess.m_nPlyCount[list]);
            for (const MMove& move : chess.m_plyMove[list])
                state.m_lists.emplace_back(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol, move.m_nTake);
        }
        for (const MScore& scored : chess.m_scored)
            state.m_counts.push_back(scored.m_nScore);
        state.m_fields = {chess.m_nLeafPly,       chess.m_nScoredCount,      chess.m_nLastFromRow, chess.m_nLastFromCol,
                          chess.m_nLastToRow,     chess.m_nLastToCol,        chess.m_curMove.m_nFromRow,
                          chess.m_curMove.m_nToRow, chess.m_nTopTakes,       chess.m_bTake,        chess.m_bCheck};
        return state;
    }
};

TEST_F(SearchTest, AStoppedSearchPlaysNothingAndChangesNothing)
{
    for (const int threads : {1, kMaxSearchThreads}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        m_chess.set_search_threads(threads);
        // Lists and scores left by an earlier search, which a stopped one must keep.
        set_computer_to_move(kSearchPositions[1]);
        m_chess.play_ai(1);
        set_computer_to_move(kDeepEndgamePositions[0]);
        const SearchState before = SearchState::of(m_chess);

        std::thread stopper([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_chess.stop_search();
        });
        m_chess.play_ai(0);
        stopper.join();
        EXPECT_EQ(SearchState::of(m_chess), before);
        // The request stands until it is cleared.
        m_chess.play_ai(0);
        EXPECT_EQ(SearchState::of(m_chess), before);

        m_chess.clear_stop();
        m_chess.play_ai(4);
        EXPECT_NE(m_chess.m_nLastToRow, -1);
        EXPECT_EQ(m_chess.m_nScoredCount, m_chess.m_nPlyCount[7]);
    }
}

}  // namespace
}  // namespace chess::test
