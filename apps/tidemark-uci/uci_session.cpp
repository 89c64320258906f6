/*
 * Turns UCI command lines into changes of the current game and into searches, and writes the
 * answers. The input thread runs each command's handler, which collects its text in m_answer; a go
 * works on its own thread, m_go, with its own buffer, and both send their text through write().
 * The game, the options and g_pan have no lock: a command that uses them first waits for the
 * running go to finish. Only stop, quit and isready are taken up while a go works. A new position
 * is built aside and replaces the current one only once its moves have all been accepted.
 */
#include "uci_session.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iterator>

#include "chess/perft.h"

namespace uci {

namespace {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = chess::kAiLevelCount;
constexpr int kMinPerftDepth = 1;
// go depth: the computer always looks at its replies, so depth 1 searches as 2.
constexpr int kMinGoDepth = 1;
constexpr int kMaxGoDepth = 8;
// A day, in milliseconds: longer than any search.
constexpr int kMaxMoveTime = 24 * 60 * 60 * 1000;
// Our pawn is worth 200, a centipawn of UCI 2 of ours.
constexpr int kValuePerCentipawn = 2;
// The king-capture sentinels: 99992 plus the ply number (0-6) of the level
// that takes the king; the root's move is the first ply, ply number 6 the second.
constexpr int kSentinelBase = 99992;
// Turns a sentinel's ply number into the ply counted from the root: number 6 gives 8 - 6 = ply 2,
// number 0 gives ply 8.
constexpr int kPliesBelowSentinelPly = 8;
// go arguments that take a value and are accepted without effect: the level decides the time.
constexpr std::string_view kIgnoredGoValues[] = {"wtime", "btime", "winc", "binc", "movestogo", "nodes", "mate"};
constexpr std::string_view kNullMove = "0000";
// The carriage return is here because std::getline leaves it on lines that end in CR LF.
constexpr std::string_view kWhitespace = " \t\r\n";
// Piece letters of FEN by piece type; an empty square is a dot.
constexpr std::string_view kPieceLetters = "KQRBNPkqrbnp";
constexpr char kEmptyLetter = '.';

// The ranges and choices are written out as text, so they have to be kept in step with kMaxLevel,
// kBottomNames and chess::kMaxSearchThreads, which the setters check against.
constexpr std::string_view kIdentity[] = {
    "id name Tidemark",
    "id author Tidemark developers",
    "option name Level type spin default 1 min 1 max 5",
    "option name Bottom type combo default auto var auto var white var black",
    "option name Threads type spin default 0 min 0 max 4",
    "option name RootScores type check default false",
    "uciok",
};

struct BottomName {
    std::string_view m_szName;
    BottomChoice m_eChoice;
};
constexpr BottomName kBottomNames[] = {
    {"auto", BottomChoice::Auto},
    {"white", BottomChoice::White},
    {"black", BottomChoice::Black},
};

// The words are views into line and live no longer than its text; whatever outlasts the command
// has to be copied.
std::vector<std::string_view> split_words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t start = line.find_first_not_of(kWhitespace);
    while (start != std::string_view::npos) {
        // The last word has no blank after it: find_first_of then gives npos, which min turns into
        // the line's length. The next search starts there, finds nothing and ends the loop.
        const std::size_t end = std::min(line.find_first_of(kWhitespace, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(kWhitespace, end);
    }
    return words;
}

// Joins the words from index from up to, but not including, to with single spaces, so a run of
// blanks in the input shrinks to one. An empty range gives an empty string.
std::string join_words(const std::vector<std::string_view>& words, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (!text.empty())
            text += ' ';
        text += words[i];
    }
    return text;
}

// UCI option names and combo values are not case-sensitive.
bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    // Passing both ends makes words of different length unequal. tolower is undefined for negative
    // char values, hence the casts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The whole word as a number within [min, max], or false.
bool parse_number(std::string_view word, int min, int max, int& value)
{
    const char* const end = word.data() + word.size();
    int number = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), end, number);
    // "3x" stops before the end and "99999999999" overflows, so both are refused. value is written
    // only on success, which lets the option setters pass their member directly and keep the old
    // setting after bad input.
    if (ec != std::errc() || ptr != end || number < min || number > max)
        return false;
    value = number;
    return true;
}

char piece_letter(int type)
{
    if (type < 0 || type >= static_cast<int>(kPieceLetters.size()))
        return kEmptyLetter;
    return kPieceLetters[static_cast<std::size_t>(type)];
}

std::string_view color_name(int color) { return color == chess::kWhite ? "white" : "black"; }

}  // namespace

UciSession::UciSession(std::ostream& out) : m_out(out)
{
    // Sets up the position m_position starts out with, so that go and d have a game to work on
    // before any position command.
    set_position(m_position);
}

// The go thread uses this object's members, and destroying a std::thread that is still joinable
// would end the program.
UciSession::~UciSession() { stop_go(); }

// Returns false only for quit. Blank lines are passed over, and an unknown command is answered
// with an error line.
bool UciSession::handle_line(std::string_view line)
{
    using Handler = void (UciSession::*)(const Words&);
    struct Command {
        std::string_view m_szName;
        Handler m_pHandler;
    };
    // ponderhit, debug and register need nothing.
    static constexpr Command kCommands[] = {
        {"uci", &UciSession::on_uci},
        {"isready", &UciSession::on_isready},
        {"ucinewgame", &UciSession::on_ucinewgame},
        {"setoption", &UciSession::on_setoption},
        {"position", &UciSession::on_position},
        {"go", &UciSession::on_go},
        {"d", &UciSession::on_display},
        {"ponderhit", &UciSession::on_ignored},
        {"debug", &UciSession::on_ignored},
        {"register", &UciSession::on_ignored},
    };

    const Words words = split_words(line);
    if (words.empty())
        return true;
    // Handled ahead of the wait below, which would otherwise let the go run to its end first.
    // stop_go() returns once the go's answer is written, so bestmove is out before the next line
    // is read.
    if (words.front() == "quit" || words.front() == "stop") {
        stop_go();
        return words.front() != "quit";
    }
    // isready touches only m_answer and so can answer during a search. The other commands may read
    // or change the game, the options or g_pan, which the go thread is using.
    if (words.front() != "isready")
        wait_for_go();
    const auto* const command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                             [&](const Command& entry) { return entry.m_szName == words.front(); });
    if (command == std::end(kCommands))
        error("unknown command " + std::string(words.front()));
    else
        (this->*command->m_pHandler)(words);
    // A go that started has put nothing in m_answer, so this writes nothing for it; its answer
    // comes from its own thread.
    write(m_answer.str());
    m_answer.str("");
    return true;
}

// Runs search on the calling thread while a timer thread waits beside it and requests a stop when
// the time is up. A negative limit means none; 0 is a real limit, and computer_move still answers
// because its first search ignores stops.
ComputerMove UciSession::run_with_time_limit(int milliseconds, const std::function<ComputerMove()>& search)
{
    if (milliseconds < 0)
        return search();
    std::mutex mutex;
    std::condition_variable finished;
    bool bFinished = false;
    std::thread timer([&] {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so false means that the time ran out with the
        // search unfinished. The predicate also covers spurious wake-ups and a search that ended
        // before the timer began to wait.
        if (!finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return bFinished; }))
            m_control.request_stop();
    });
    ComputerMove move = search();
    {
        // Setting the flag under the mutex keeps the notification from falling between the timer's
        // check and its sleep, where it would be lost and the timer would wait out the whole
        // limit.
        const std::lock_guard lock(mutex);
        bFinished = true;
    }
    finished.notify_all();
    // The timer uses the locals above by reference, so it must have ended before they go.
    timer.join();
    return move;
}

void UciSession::wait_for_go()
{
    // False when no go was started or the last one has been joined already.
    if (m_go.joinable())
        m_go.join();
}

void UciSession::stop_go()
{
    m_control.request_stop();
    wait_for_go();
}

// Runs work on the go thread and sends its whole answer in one write, so a readyok can come before
// or after it but not in the middle.
void UciSession::start_go(std::function<void(std::ostream&)> work)
{
    wait_for_go();
    // A stop that came while nothing ran, or a timer that fired just as its search ended, leaves
    // the request set, and SearchControl::begin would then refuse the new go. Clearing has to
    // follow the wait, or it could take back a stop meant for the previous go.
    m_control.clear();
    m_go = std::thread([this, work = std::move(work)] {
        std::ostringstream answer;
        work(answer);
        write(answer.str());
    });
}

void UciSession::write(std::string_view text)
{
    if (text.empty())
        return;
    // The input thread and the go thread both write here; the lock keeps their answers whole. The
    // flush hands the answer over at once, which a GUI reading through a pipe depends on.
    const std::lock_guard lock(m_outLock);
    m_out << text;
    m_out.flush();
}

void UciSession::on_uci(const Words&)
{
    for (const std::string_view line : kIdentity)
        m_answer << line << '\n';
}

void UciSession::on_isready(const Words&) { m_answer << "readyok\n"; }

// Only the position starts over; the options keep their values.
void UciSession::on_ucinewgame(const Words&) { set_position(PositionCommand{}); }

void UciSession::on_ignored(const Words&) {}

// setoption name <name> value <value>; names may hold spaces.
void UciSession::on_setoption(const Words& words)
{
    using Setter = bool (UciSession::*)(std::string_view);
    struct Option {
        std::string_view m_szName;
        Setter m_pSetter;
    };
    static constexpr Option kOptions[] = {
        {"Level", &UciSession::set_level},
        {"Bottom", &UciSession::set_bottom},
        {"Threads", &UciSession::set_threads},
        {"RootScores", &UciSession::set_root_scores},
    };

    if (words.size() < 2 || words[1] != "name") {
        error("setoption needs a name");
        return;
    }
    // The first "value" ends the name. In "setoption name Level value 3" it is word 3, so the name
    // is word 2 and the value word 4. Without it the index is the word count and the name takes
    // all the rest.
    const auto valueWord = std::find(words.begin() + 2, words.end(), "value");
    const std::size_t valueIndex = static_cast<std::size_t>(valueWord - words.begin());
    const std::string name = join_words(words, 2, valueIndex);
    const auto* const option = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const Option& entry) {
        return equals_ignoring_case(entry.m_szName, name);
    });
    if (option == std::end(kOptions)) {
        error("unknown option " + name);
        return;
    }
    // A missing value becomes an empty string, which each of the setters refuses.
    const std::string value = valueWord == words.end() ? std::string() : join_words(words, valueIndex + 1, words.size());
    if (!(this->*option->m_pSetter)(value))
        error("bad value '" + value + "' for option " + std::string(option->m_szName));
}

bool UciSession::set_level(std::string_view value) { return parse_number(value, kMinLevel, kMaxLevel, m_nLevel); }

// 0 is accepted and left for computer_move to turn into a number of threads from the machine's
// cores.
bool UciSession::set_threads(std::string_view value) { return parse_number(value, 0, chess::kMaxSearchThreads, m_nThreads); }

bool UciSession::set_root_scores(std::string_view value)
{
    for (const bool choice : {false, true}) {
        if (equals_ignoring_case(value, choice ? "true" : "false")) {
            m_bRootScores = choice;
            return true;
        }
    }
    return false;
}

bool UciSession::set_bottom(std::string_view value)
{
    const auto* const entry = std::find_if(std::begin(kBottomNames), std::end(kBottomNames),
                                           [&](const BottomName& bottom) { return equals_ignoring_case(bottom.m_szName, value); });
    if (entry == std::end(kBottomNames))
        return false;
    // Must be stored before set_position, which reads it through bottom_for.
    m_eBottom = entry->m_eChoice;
    // Set up again to turn the board; the position was accepted before.
    set_position(m_position);
    return true;
}

void UciSession::on_position(const Words& words)
{
    // Parsed into a local, so a malformed command leaves the current position as it was.
    PositionCommand command;
    if (parse_position(words, command))
        set_position(command);
}

// position (startpos | fen <fields>) [moves <move>...]
bool UciSession::parse_position(const Words& words, PositionCommand& command)
{
    // Without "moves" the index equals the word count, so both tests below work with or without a
    // move list.
    const auto movesWord = std::find(words.begin(), words.end(), "moves");
    const std::size_t movesIndex = static_cast<std::size_t>(movesWord - words.begin());
    // Index 2 means that nothing stands between startpos and the moves: "position startpos" and
    // "position startpos moves e2e4" pass, "position startpos x" does not.
    if (words.size() >= 2 && words[1] == "startpos" && movesIndex == 2) {
        command.m_szFen = chess::kStartFen;
    } else if (words.size() >= 3 && words[1] == "fen" && movesIndex > 2) {
        command.m_szFen = join_words(words, 2, movesIndex);
    } else {
        error("position needs startpos or fen <fen>, then optionally moves");
        return false;
    }
    if (movesWord != words.end())
        command.m_moves.assign(movesWord + 1, words.end());
    return true;
}

void UciSession::set_position(const PositionCommand& command)
{
    // Built in a local so that a refused FEN or move leaves m_game alone. On success g_pan already
    // holds the new game's position, as it was the last to use the board.
    UciGame game;
    std::string problem;
    if (!build_game(command, game, problem)) {
        // A failed set-up has used g_pan, which holds the current position.
        m_game.restore_board();
        error(problem);
        return;
    }
    m_game = std::move(game);
    // Kept so that set_bottom can set up the same game again. The constructor and set_bottom pass
    // m_position itself, and this is then a self-assignment that changes nothing.
    m_position = command;
}

bool UciSession::build_game(const PositionCommand& command, UciGame& game, std::string& problem) const
{
    // Only the FEN tells the side to move, which the automatic bottom needs.
    if (!game.set_fen(command.m_szFen, chess::kWhite, problem))
        return false;
    // A black bottom needs a second set-up from the FEN, and it has to come before the moves are
    // played, since set_fen starts the game afresh.
    const int bottomColor = bottom_for(command, game.side_to_move());
    if (bottomColor != chess::kWhite && !game.set_fen(command.m_szFen, bottomColor, problem))
        return false;
    // Plays the moves in order and stops at the first one refused, with the reason in problem; the
    // whole command then fails.
    return std::all_of(command.m_moves.begin(), command.m_moves.end(),
                       [&](const std::string& move) { return game.play(move, problem); });
}

int UciSession::bottom_for(const PositionCommand& command, int startSideToMove) const
{
    switch (m_eBottom) {
    case BottomChoice::White:
        return chess::kWhite;
    case BottomChoice::Black:
        return chess::kBlack;
    case BottomChoice::Auto:
        break;
    }
    // The automatic bottom is the side not to move after the moves, worked out before they are
    // played. From the start position three moves leave black to move, so white is at the bottom;
    // with no moves black is.
    const bool bOddMoveCount = command.m_moves.size() % 2 == 1;
    const int finalSideToMove = bOddMoveCount ? other_color(startSideToMove) : startSideToMove;
    return other_color(finalSideToMove);
}

void UciSession::on_go(const Words& words)
{
    if (words.size() >= 2 && words[1] == "perft")
        go_perft(words);
    else
        go_computer(words);
}

void UciSession::go_perft(const Words& words)
{
    int depth = 0;
    if (words.size() != 3 || !parse_number(words[2], kMinPerftDepth, chess::kMaxPerftDepth, depth)) {
        error("go perft needs a depth of " + std::to_string(kMinPerftDepth) + " to " +
              std::to_string(chess::kMaxPerftDepth));
        return;
    }
    // depth is captured by value because the thread outlives this call. After a stop, perft_divide
    // returns only the root moves it finished, and the total covers just those.
    start_go([this, depth](std::ostream& out) {
        std::uint64_t total = 0;
        for (const PerftLine& line : perft_divide(m_game, depth, m_control)) {
            out << line.m_szMove << ": " << line.m_nNodes << '\n';
            total += line.m_nNodes;
        }
        out << "\nNodes searched: " << total << '\n';
    });
}

// go [depth N] [movetime MS] [wtime, btime, winc, binc, movestogo, nodes or
// mate with a value] [infinite | ponder]: depth overrides the level's plies,
// movetime ends the search after that time with the deepest search finished;
// the rest are read and left to the level.
void UciSession::go_computer(const Words& words)
{
    // 0 keeps the level's depth and -1 sets no time limit. A repeated argument overrides the
    // earlier one, and unknown words such as infinite are passed over.
    int plies = 0;
    int moveTime = -1;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "movetime") {
            if (i + 1 >= words.size() || !parse_number(words[i + 1], 0, kMaxMoveTime, moveTime)) {
                error("go movetime needs milliseconds");
                return;
            }
            ++i;
        } else if (words[i] == "depth") {
            int depth = 0;
            if (i + 1 >= words.size() || !parse_number(words[i + 1], kMinGoDepth, kMaxGoDepth, depth)) {
                error("go depth needs a depth of " + std::to_string(kMinGoDepth) + " to " + std::to_string(kMaxGoDepth));
                return;
            }
            plies = depth;
            ++i;
        } else if (std::find(std::begin(kIgnoredGoValues), std::end(kIgnoredGoValues), words[i]) != std::end(kIgnoredGoValues)) {
            ++i;
        }
    }
    // Levels are 1-5 in the option and 0-4 in the engine.
    const SearchLimits limits{m_nLevel - kMinLevel, plies, m_nThreads};
    start_go([this, limits, moveTime](std::ostream& out) {
        const ComputerMove move =
            run_with_time_limit(moveTime, [&] { return computer_move(m_game, m_search, limits, m_control); });
        // These are the engine's raw values, positive for black whoever is to move, unlike the
        // score line.
        if (m_bRootScores)
            for (const RootScore& root : move.m_roots)
                out << "info string root " << root.m_szMove << ' ' << root.m_nScore << '\n';
        if (move.m_szBest.empty())
            print_no_move_info(move.m_nPlies, out);
        else
            print_search_info(move, out);
        out << "bestmove " << (move.m_szBest.empty() ? kNullMove : std::string_view(move.m_szBest)) << '\n';
    });
}

// The standard line a GUI shows: the score from the side to move's point of
// view, in centipawns or, for a king capture the search sees, as a mate in moves.
void UciSession::print_search_info(const ComputerMove& move, std::ostream& out) const
{
    // The search's scores favour black when positive, so they are turned for white: -300 with
    // white to move becomes 300, shown as cp 150.
    const int sign = m_game.side_to_move() == chess::kBlack ? 1 : -1;
    const int value = sign * move.m_nScore;
    const std::int64_t milliseconds = static_cast<std::int64_t>(move.m_fMilliseconds);
    const std::int64_t nps = move.m_fMilliseconds > 0 ? static_cast<std::int64_t>(move.m_nNodes * 1000 / move.m_fMilliseconds) : 0;
    out << "info depth " << move.m_nPlies << " seldepth " << move.m_nDeepestPlies << " score ";
    if (std::abs(value) >= kSentinelBase) {
        // The ply of the root's line on which the king falls, the root's move being the first.
        const int capturePly = kPliesBelowSentinelPly - (std::abs(value) - kSentinelBase);
        // The king falls one ply after the reply to the mating move. 99997 is ply number 5,
        // capture ply 3: (3 - 1) / 2 = mate 1. -99996 is capture ply 4: 4 / 2 - 1 = 1, shown as
        // mate -1. -99998 is capture ply 2 and gives 0, which max raises to 1 so that the minus
        // sign is kept.
        const int moves = value > 0 ? (capturePly - 1) / 2 : capturePly / 2 - 1;
        out << "mate " << (value > 0 ? 1 : -1) * std::max(moves, 1);
    } else {
        out << "cp " << value / kValuePerCentipawn;
    }
    out << " nodes " << move.m_nNodes << " nps " << nps << " time " << milliseconds << " pv " << move.m_szBest << '\n';
}

void UciSession::print_no_move_info(int plies, std::ostream& out)
{
    // is_check is given the opponent's colour to ask whether the side to move is attacked. With no
    // legal move left, that tells checkmate (mate 0) from stalemate (cp 0).
    const bool bMated = m_game.engine().is_check(other_color(m_game.side_to_move()));
    out << "info depth " << plies << " seldepth " << plies << " score " << (bMated ? "mate 0" : "cp 0")
        << " nodes 0 nps 0 time 0\n";
}

void UciSession::on_display(const Words&)
{
    const MChess& chess = m_game.engine();
    const int bottomColor = m_game.bottom_color();
    m_answer << "  ";
    for (int col = 0; col < chess::kBoardSize; ++col)
        m_answer << ' ' << static_cast<char>('a' + chess::file_of(col, bottomColor));
    m_answer << '\n';
    // The number on the left is the engine's own row, the one on the right the rank as the bottom
    // colour turns it; rank_of counts from 0, hence the + 1.
    for (int row = 0; row < chess::kBoardSize; ++row) {
        m_answer << row << ' ';
        for (int col = 0; col < chess::kBoardSize; ++col)
            m_answer << ' ' << piece_letter(chess.get_type(row, col));
        m_answer << "  " << chess::rank_of(row, bottomColor) + 1 << '\n';
    }
    m_answer << "Bottom: " << color_name(bottomColor) << '\n';
    m_answer << "Fen: " << m_game.fen() << '\n';
}

// For the input thread only: m_answer has no lock, and handle_line writes and empties it after the
// handler.
void UciSession::error(std::string_view message) { m_answer << "info string error " << message << '\n'; }

}  // namespace uci
