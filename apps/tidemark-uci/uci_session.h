#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "uci_analysis.h"
#include "uci_game.h"

// The UCI protocol: one command line in, its answer lines out.

namespace uci {

// Where the bottom side of the engine's board comes from.
enum class BottomChoice {
    Auto,  // the side not to move, so that the computer plays the side to move
    White,
    Black,
};

class UciSession {
public:
    explicit UciSession(std::ostream& out);
    // Stops a go still running and waits for it.
    ~UciSession();
    UciSession(const UciSession&) = delete;
    UciSession& operator=(const UciSession&) = delete;

    // Handles one command line and flushes its answer; false after quit. A go
    // runs on a thread of its own and answers when it is done, so that stop,
    // quit and isready are answered at once while it runs; every other
    // command waits for it first.
    bool handle_line(std::string_view line);
    // Waits until a running go has answered.
    void wait_for_go();

private:
    using Words = std::vector<std::string_view>;

    // A position command as accepted, kept to set it up again in another orientation.
    struct PositionCommand {
        std::string m_szFen{chess::kStartFen};
        std::vector<std::string> m_moves;
    };

    // Commands
    void on_uci(const Words& words);
    void on_isready(const Words& words);
    void on_ucinewgame(const Words& words);
    void on_setoption(const Words& words);
    void on_position(const Words& words);
    void on_go(const Words& words);
    void on_display(const Words& words);
    void on_ignored(const Words& words);

    // Options
    bool set_level(std::string_view value);
    bool set_bottom(std::string_view value);
    bool set_threads(std::string_view value);
    bool set_root_scores(std::string_view value);

    // Positions
    bool parse_position(const Words& words, PositionCommand& command);
    // Sets up command into m_game, or reports why not and keeps the position.
    void set_position(const PositionCommand& command);
    bool build_game(const PositionCommand& command, UciGame& game, std::string& problem) const;
    int bottom_for(const PositionCommand& command, int startSideToMove) const;

    // Searching
    void go_perft(const Words& words);
    void go_computer(const Words& words);
    void print_search_info(const ComputerMove& move, std::ostream& out) const;
    // The info line for a side to move without a legal move: mated or stalemated at any depth.
    void print_no_move_info(int plies, std::ostream& out);
    // Runs work on the go thread; what it writes to its stream goes out whole when it ends.
    void start_go(std::function<void(std::ostream&)> work);
    void stop_go();
    // search, stopped through m_control after milliseconds unless it is negative.
    ComputerMove run_with_time_limit(int milliseconds, const std::function<ComputerMove()>& search);

    void error(std::string_view message);
    // Writes text and flushes, under m_outLock.
    void write(std::string_view text);

    std::ostream& m_out;
    // Lines from the go thread and from the commands answered meanwhile do not mix.
    std::mutex m_outLock;
    std::thread m_go;
    SearchControl m_control;
    // What handle_line writes for one command, sent when it is done.
    std::ostringstream m_answer;
    int m_nLevel = 1;  // as the GUI names it: 1-5
    int m_nThreads = 0;  // 0: the engine's own choice
    BottomChoice m_eBottom = BottomChoice::Auto;
    // The info string root lines before each answer, for tools that read them.
    bool m_bRootScores = false;
    PositionCommand m_position;
    UciGame m_game;
    // The engine every go of the session searches on, with its threads.
    UciGame m_search;
};

}  // namespace uci
