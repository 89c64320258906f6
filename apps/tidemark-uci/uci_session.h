#pragma once

#include <ostream>
#include <string>
#include <string_view>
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

    // Handles one command line and flushes its answer; false after quit.
    bool handle_line(std::string_view line);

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

    // Positions
    bool parse_position(const Words& words, PositionCommand& command);
    // Sets up command into m_game, or reports why not and keeps the position.
    void set_position(const PositionCommand& command);
    bool build_game(const PositionCommand& command, UciGame& game, std::string& problem) const;
    int bottom_for(const PositionCommand& command, int startSideToMove) const;

    // Searching
    void go_perft(const Words& words);
    void go_computer(const Words& words);
    void print_search_info(const ComputerMove& move) const;

    void error(std::string_view message);

    std::ostream& m_out;
    int m_nLevel = 1;  // as the GUI names it: 1-5
    BottomChoice m_eBottom = BottomChoice::Auto;
    PositionCommand m_position;
    UciGame m_game;
};

}  // namespace uci
