#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <sstream>

#include "uci_session_fixture.h"

namespace {

constexpr std::string_view kBottoms[] = {"auto", "white", "black"};
constexpr std::string_view kRootPrefix = "info string root ";
constexpr std::string_view kBestPrefix = "bestmove ";
constexpr std::string_view kNodesPrefix = "Nodes searched: ";
constexpr std::string_view kInfoPrefix = "info depth ";

// What go perft printed: the lines per root move and the total.
struct Perft {
    std::vector<std::string> m_moves;
    std::vector<std::uint64_t> m_counts;
    std::uint64_t m_nTotal = 0;
};

// What go printed: the root moves with their scores, the standard info line
// as its words by name ("depth", "score", ...), and the move chosen.
struct Search {
    std::vector<std::string> m_roots;
    std::vector<int> m_scores;
    std::map<std::string, std::string> m_info;
    std::string m_szBest;
};

// "info depth 3 seldepth 3 score cp 12 ..." as name and value; the score's value is "cp 12" or "mate 2".
std::map<std::string, std::string> split_info_line(const std::string& line)
{
    std::map<std::string, std::string> fields;
    std::istringstream words(line.substr(std::string_view("info ").size()));
    for (std::string name, value; words >> name >> value;) {
        if (name == "score") {
            std::string number;
            words >> number;
            value += ' ' + number;
        }
        fields[name] = value;
    }
    return fields;
}

// Reads "<move>: <count>", the move four or five characters long.
bool split_perft_line(std::string_view line, std::string& move, std::uint64_t& count)
{
    constexpr std::string_view kSeparator = ": ";
    const std::size_t separator = line.find(kSeparator);
    if (separator != 4 && separator != 5)
        return false;
    move = line.substr(0, separator);
    const std::string_view digits = line.substr(separator + kSeparator.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return error == std::errc() && end == digits.data() + digits.size();
}

class UciAnalysisTest : public UciSessionTest {
protected:
    // The scores of every root move are what these tests read.
    void SetUp() override { send("setoption name RootScores value true"); }

    Perft perft(int depth)
    {
        const std::vector<std::string> lines = send("go perft " + std::to_string(depth));
        Perft result;
        // The move lines, an empty line, then the total.
        EXPECT_GE(lines.size(), 2U);
        if (lines.size() < 2)
            return result;
        for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
            std::string move;
            std::uint64_t count = 0;
            EXPECT_TRUE(split_perft_line(lines[i], move, count)) << lines[i];
            result.m_moves.push_back(move);
            result.m_counts.push_back(count);
        }
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_TRUE(lines.back().starts_with(kNodesPrefix)) << lines.back();
        result.m_nTotal = std::stoull(lines.back().substr(kNodesPrefix.size()));
        return result;
    }

    Search go(std::string_view command = "go") { return read_search(send(command)); }

    // The root lines, the info line and the bestmove line of one go.
    static Search read_search(const std::vector<std::string>& lines)
    {
        Search result;
        EXPECT_FALSE(lines.empty());
        if (lines.empty())
            return result;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.starts_with(kInfoPrefix)) {
                EXPECT_EQ(i + 2, lines.size()) << "the info line comes just before bestmove";
                result.m_info = split_info_line(line);
                continue;
            }
            EXPECT_TRUE(line.starts_with(kRootPrefix)) << line;
            const std::size_t space = line.rfind(' ');
            result.m_roots.push_back(line.substr(kRootPrefix.size(), space - kRootPrefix.size()));
            result.m_scores.push_back(std::stoi(line.substr(space + 1)));
        }
        EXPECT_TRUE(lines.back().starts_with(kBestPrefix)) << lines.back();
        result.m_szBest = lines.back().substr(kBestPrefix.size());
        return result;
    }

    // The legal moves of the side to move, as perft names them.
    std::vector<std::string> legal_moves() { return perft(1).m_moves; }

    static bool contains(const std::vector<std::string>& moves, std::string_view move)
    {
        return std::find(moves.begin(), moves.end(), move) != moves.end();
    }

    static int score_of(const Search& search, std::string_view move)
    {
        const auto root = std::find(search.m_roots.begin(), search.m_roots.end(), move);
        EXPECT_NE(root, search.m_roots.end()) << move;
        return root == search.m_roots.end() ? 0 : search.m_scores[static_cast<std::size_t>(root - search.m_roots.begin())];
    }
};

TEST_F(UciAnalysisTest, PerftMatchesTheStandardCountsInEveryOrientation)
{
    struct Case {
        std::string_view m_szFen;
        int m_nDepth;
        std::uint64_t m_nNodes;
    };
    const Case cases[] = {
        {chess::kStartFen, 1, 20},
        {chess::kStartFen, 3, 8902},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486},
    };
    for (const std::string_view bottom : kBottoms) {
        send("setoption name Bottom value " + std::string(bottom));
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(bottom) + " at the bottom, depth " + std::to_string(test.m_nDepth) + ": " +
                         std::string(test.m_szFen));
            send("position fen " + std::string(test.m_szFen));
            const Perft result = perft(test.m_nDepth);
            EXPECT_EQ(result.m_nTotal, test.m_nNodes);
            std::uint64_t sum = 0;
            for (const std::uint64_t count : result.m_counts)
                sum += count;
            EXPECT_EQ(sum, result.m_nTotal);
        }
    }
}

TEST_F(UciAnalysisTest, PerftListsMovesInTheOrderOfTheSidesMoveList)
{
    // White at the bottom: row 6 (the pawns) is scanned before row 7, and
    // every move of the initial position goes to an empty square.
    send("setoption name Bottom value white");
    send("position startpos");
    const Perft start = perft(1);
    ASSERT_EQ(start.m_moves.size(), 20U);
    EXPECT_EQ(start.m_moves[0], "a2a3");
    EXPECT_EQ(start.m_moves[1], "a2a4");
    EXPECT_EQ(start.m_moves[2], "b2b3");
    EXPECT_EQ(start.m_moves[19], "g1h3");

    // Captures come first in the list, whatever the board order.
    send("position startpos moves e2e4 d7d5 b1c3 g8f6");
    const Perft captures = perft(1);
    ASSERT_GE(captures.m_moves.size(), 3U);
    EXPECT_EQ(captures.m_moves[0], "e4d5");
    EXPECT_EQ(captures.m_moves[1], "c3d5");
    EXPECT_EQ(captures.m_moves[2], "e4e5");  // generated before both captures
}

TEST_F(UciAnalysisTest, PerftSplitsAPromotionIntoFourMoves)
{
    const std::vector<std::string> promotions{"a7a8q", "a7a8r", "a7a8b", "a7a8n"};
    send("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1");
    const Perft one = perft(1);
    EXPECT_EQ(one.m_nTotal, 7U);  // four promotions and three king moves
    EXPECT_FALSE(contains(one.m_moves, "a7a8"));

    // Each promotion piece leaves the black king a different number of
    // replies: a queen or rook on a8 takes g8 and h8 from it.
    const Perft two = perft(2);
    const auto first = std::find(two.m_moves.begin(), two.m_moves.end(), promotions.front());
    ASSERT_GE(std::distance(first, two.m_moves.end()), 4);
    const auto index = first - two.m_moves.begin();
    EXPECT_EQ(std::vector<std::string>(first, first + 4), promotions);
    EXPECT_EQ(std::vector<std::uint64_t>(two.m_counts.begin() + index, two.m_counts.begin() + index + 4),
              (std::vector<std::uint64_t>{3, 3, 5, 5}));
}

TEST_F(UciAnalysisTest, PerftLeavesThePositionAsItWas)
{
    send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const std::string before = fen();
    perft(3);
    EXPECT_EQ(fen(), before);
    EXPECT_TRUE(send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 moves e1g1").empty());
}

TEST_F(UciAnalysisTest, PerftRefusesDepthsOutsideItsRange)
{
    for (const std::string_view line : {"go perft", "go perft 0", "go perft 9", "go perft two", "go perft 2 3"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(is_error(send(line)));
    }
}

TEST_F(UciAnalysisTest, GoScoresTheRootMovesThenPlaysALegalOne)
{
    // Root moves are printed in the order the search scored them, which is the
    // order of the move list: the same order perft prints in this orientation.
    send("position startpos moves e2e4");
    const std::string before = fen();
    const std::vector<std::string> legal = legal_moves();
    const Search search = go();
    EXPECT_EQ(search.m_roots, legal);
    EXPECT_TRUE(contains(legal, search.m_szBest)) << search.m_szBest;
    EXPECT_EQ(fen(), before);
    EXPECT_TRUE(send("position startpos moves e2e4 " + search.m_szBest).empty());
}

TEST_F(UciAnalysisTest, EveryThreadCountGivesTheSameScoresAndMove)
{
    send("position fen r3k3/3q4/8/3b4/8/2NBBN2/PPPQ1PPP/R4RK1 w q - 0 1");
    send("setoption name Level value 5");
    const Search automatic = go();
    for (const std::string_view threads : {"1", "2", "4"}) {
        SCOPED_TRACE(threads);
        send("setoption name Threads value " + std::string(threads));
        const Search search = go();
        EXPECT_EQ(search.m_roots, automatic.m_roots);
        EXPECT_EQ(search.m_scores, automatic.m_scores);
        EXPECT_EQ(search.m_info.at("score"), automatic.m_info.at("score"));
    }
}

TEST_F(UciAnalysisTest, GoSearchesForTheSideToMoveWhateverTheBottom)
{
    // The computer plays the top side: with the side to move fixed at the
    // bottom the search runs on a turned copy and gives the same answer.
    send("position startpos moves e2e4 e7e5");
    const Search automatic = go();
    for (const std::string_view bottom : {"white", "black"}) {
        SCOPED_TRACE(bottom);
        send("setoption name Bottom value " + std::string(bottom));
        const std::string before = fen();
        const Search fixed = go();
        EXPECT_EQ(fixed.m_roots, automatic.m_roots);
        EXPECT_EQ(fixed.m_scores, automatic.m_scores);
        EXPECT_TRUE(contains(legal_moves(), fixed.m_szBest)) << fixed.m_szBest;
        EXPECT_EQ(fen(), before);
    }
}

TEST_F(UciAnalysisTest, GoAnswersNullMoveWhenNoMoveIsLeft)
{
    const std::string_view positions[] = {
        "position startpos moves f2f3 e7e5 g2g4 d8h4",   // white is mated
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // black is stalemated
    };
    for (const std::string_view line : positions) {
        SCOPED_TRACE(line);
        send(line);
        const Search search = go();
        EXPECT_TRUE(search.m_roots.empty());
        EXPECT_EQ(search.m_szBest, "0000");
    }
}

TEST_F(UciAnalysisTest, GoPromotesToAQueen)
{
    send("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1");
    const Search search = go();
    EXPECT_TRUE(contains(search.m_roots, "a7a8q"));
    EXPECT_FALSE(contains(search.m_roots, "a7a8"));
    EXPECT_TRUE(contains(legal_moves(), search.m_szBest)) << search.m_szBest;
}

TEST_F(UciAnalysisTest, LevelOneLooksTwoPliesAheadAndLevelTwoThree)
{
    // After 1. f3 e5 2. g4, Qh4 mates. Level 1 (two plies) scores the queen
    // move like any other; level 2 sees the king taken on the third ply.
    constexpr int kMateForBlack = 99992 + 5;
    send("position startpos moves f2f3 e7e5 g2g4");
    send("setoption name Level value 1");
    EXPECT_NE(score_of(go(), "d8h4"), kMateForBlack);
    send("setoption name Level value 2");
    const Search search = go();
    EXPECT_EQ(score_of(search, "d8h4"), kMateForBlack);
    EXPECT_EQ(search.m_szBest, "d8h4");
}

TEST_F(UciAnalysisTest, GoNeverAnswersAMoveThatLeavesItsKingAttacked)
{
    // White has taken 14 pieces, so the search skips every root move that
    // stalemates black; here that is every legal move, and only the king's
    // illegal steps next to the black king are scored.
    send("position fen k1KN4/p2P4/P7/8/8/8/8/8 w - - 0 1");
    const std::vector<std::string> legal = legal_moves();
    const Search search = go();
    EXPECT_EQ(search.m_roots, (std::vector<std::string>{"c8b8", "c8b7"}));
    EXPECT_TRUE(contains(legal, search.m_szBest)) << search.m_szBest;
}

TEST_F(UciAnalysisTest, GoEndsWithTheStandardInfoLine)
{
    // 1. e4: white is a pawn's centre step up, so black to move scores below
    // zero from its own side, in centipawns of half our units.
    send("position startpos moves e2e4");
    const Search search = go();
    ASSERT_FALSE(search.m_info.empty());
    EXPECT_EQ(search.m_info.at("depth"), "2");
    EXPECT_EQ(search.m_info.at("pv"), search.m_szBest);
    const int best = score_of(search, search.m_szBest);
    EXPECT_EQ(search.m_info.at("score"), "cp " + std::to_string(best / 2));
    EXPECT_GT(std::stoll(search.m_info.at("nodes")), static_cast<long long>(search.m_roots.size()));
    for (const char* field : {"seldepth", "nps", "time"})
        EXPECT_GE(std::stoll(search.m_info.at(field)), 0) << field;

    // White to move: the same value seen from white's side.
    send("position startpos");
    const Search white = go();
    EXPECT_EQ(white.m_info.at("score"), "cp " + std::to_string(-score_of(white, white.m_szBest) / 2));
}

TEST_F(UciAnalysisTest, GoReportsASeenKingCaptureAsMate)
{
    // Qh4 mates at once: the king falls on the third ply.
    send("position startpos moves f2f3 e7e5 g2g4");
    send("setoption name Level value 2");
    EXPECT_EQ(go().m_info.at("score"), "mate 1");
}

TEST_F(UciAnalysisTest, GoWithoutALegalMoveStillReportsItsDepth)
{
    struct Case {
        const char* m_szPosition;
        const char* m_szCommand;
        const char* m_szDepth;
        const char* m_szScore;
    };
    const Case cases[] = {
        // White, to move after 2... Qh4#, is mated.
        {"position startpos moves f2f3 e7e5 g2g4 d8h4", "go depth 5", "5", "mate 0"},
        {"position startpos moves f2f3 e7e5 g2g4 d8h4", "go", "2", "mate 0"},
        // Black's king on a8 has no move and is not in check.
        {"position fen k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "go depth 3", "3", "cp 0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.m_szPosition) + ", " + test.m_szCommand);
        send(test.m_szPosition);
        const Search search = go(test.m_szCommand);
        EXPECT_TRUE(search.m_roots.empty());
        EXPECT_EQ(search.m_szBest, "0000");
        ASSERT_FALSE(search.m_info.empty());
        EXPECT_EQ(search.m_info.at("depth"), test.m_szDepth);
        EXPECT_EQ(search.m_info.at("score"), test.m_szScore);
    }
}

TEST_F(UciAnalysisTest, RootScoreLinesOnlyWithTheOption)
{
    send("position startpos moves e2e4");
    const std::size_t legal = legal_moves().size();
    struct Case {
        const char* m_szValue;
        std::size_t m_nRootLines;
    };
    const Case cases[] = {{"false", 0}, {"true", legal}, {"False", 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_szValue);
        send(std::string("setoption name RootScores value ") + test.m_szValue);
        const Search search = go();
        EXPECT_EQ(search.m_roots.size(), test.m_nRootLines);
        EXPECT_FALSE(search.m_info.empty());
    }
}

TEST_F(UciAnalysisTest, GoDepthOverridesTheLevelsPlies)
{
    send("position startpos moves e2e4");
    struct Case {
        std::string_view m_szCommand;
        const char* m_szDepth;
    };
    const Case cases[] = {
        {"go", "2"},
        {"go depth 4", "4"},
        {"go depth 1", "2"},  // the replies are always looked at
        {"go wtime 1000 btime 1000 winc 10 binc 10 depth 3", "3"},
        {"go movestogo 20 wtime 500 btime 500", "2"},
        {"go movetime 60000", "2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_szCommand);
        EXPECT_EQ(go(test.m_szCommand).m_info.at("depth"), test.m_szDepth);
    }
    // The level's own depth comes back once no depth is given.
    send("setoption name Level value 3");
    EXPECT_EQ(go().m_info.at("depth"), "4");
    for (const std::string_view line : {"go depth", "go depth 0", "go depth 9", "go depth deep", "go movetime", "go movetime -5"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(is_error(send(line)));
    }
}

// A go runs while further lines are read: isready is answered at once, stop
// ends it with what it has, quit ends it and the session.
class UciWhileSearchingTest : public UciAnalysisTest {
protected:
    // Hands one line to the session without waiting for a go to answer.
    void send_now(std::string_view line) { m_bRunning = m_session.handle_line(line); }

    std::vector<std::string> lines_so_far() const
    {
        std::vector<std::string> lines;
        std::istringstream answer(m_out.str());
        for (std::string text; std::getline(answer, text);)
            lines.push_back(text);
        return lines;
    }

    static bool has_line_starting(const std::vector<std::string>& lines, std::string_view start)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
    }
};

// Perft 7 from the start counts 3 195 901 860 and takes minutes.
TEST_F(UciWhileSearchingTest, StopEndsAPerftWithTheRootMovesItFinished)
{
    constexpr std::uint64_t kPerft7 = 3195901860ULL;
    send("position startpos");
    m_out.str("");
    send_now("go perft 7");
    send_now("isready");
    EXPECT_EQ(lines_so_far(), std::vector<std::string>{"readyok"});
    send_now("stop");
    const std::vector<std::string> lines = lines_so_far();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    ASSERT_TRUE(lines.back().starts_with(kNodesPrefix)) << lines.back();
    std::uint64_t total = 0;
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        std::string move;
        std::uint64_t count = 0;
        ASSERT_TRUE(split_perft_line(lines[i], move, count)) << lines[i];
        total += count;
    }
    EXPECT_EQ(std::stoull(lines.back().substr(kNodesPrefix.size())), total);
    EXPECT_LT(total, kPerft7);
    EXPECT_TRUE(m_bRunning);
    // The position is whole again for the next command.
    EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

// However far a search has gone when it is cut short, what is answered is
// one whole search: every root move's score exactly as a go to that depth
// gives them (or the level's own search, when it had finished), and a legal
// move (the computer picks among the near-best, so not always the same).
class UciCutShortTest : public UciWhileSearchingTest {
protected:
    void SetUp() override
    {
        UciWhileSearchingTest::SetUp();
        // The computer has taken 12 pieces: level 1 looks 7 plies ahead, after a capture 8.
        send("position fen r3k3/3q4/8/3b4/8/2NBBN2/PPPQ1PPP/R4RK1 w q - 0 1");
        m_legal = legal_moves();
        const Search whole = go();
        const int levelPlies = std::stoi(whole.m_info.at("depth"));
        m_byDepth = {{levelPlies, whole}};
        for (int depth = 2; depth < levelPlies; ++depth)
            m_byDepth[depth] = go("go depth " + std::to_string(depth));
    }

    void expect_one_whole_search(const Search& answer) const
    {
        EXPECT_TRUE(contains(m_legal, answer.m_szBest)) << answer.m_szBest;
        ASSERT_TRUE(answer.m_info.contains("depth"));
        const int depth = std::stoi(answer.m_info.at("depth"));
        ASSERT_TRUE(m_byDepth.contains(depth)) << depth;
        EXPECT_EQ(answer.m_roots, m_byDepth.at(depth).m_roots) << "depth " << depth;
        EXPECT_EQ(answer.m_scores, m_byDepth.at(depth).m_scores) << "depth " << depth;
    }

    std::vector<std::string> m_legal;
    std::map<int, Search> m_byDepth;
};

TEST_F(UciCutShortTest, StopAnswersTheDeepestSearchFinishedAndQuitEndsTheSession)
{
    for (const std::string_view last : {"stop", "quit"}) {
        SCOPED_TRACE(last);
        m_out.str("");
        send_now("go");
        send_now(last);
        expect_one_whole_search(read_search(lines_so_far()));
        EXPECT_EQ(m_bRunning, last == "stop");
    }
}

TEST_F(UciCutShortTest, MovetimeEndsTheSearchWithTheDeepestFinished)
{
    expect_one_whole_search(go("go movetime 1"));
    // The time limit stopped the engine; the next go starts afresh.
    expect_one_whole_search(go("go depth 2"));
}

}  // namespace
