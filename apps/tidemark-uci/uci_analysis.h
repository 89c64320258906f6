#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "uci_game.h"

// What the UCI program asks of the engine beyond playing given moves: perft
// split by root move, and the computer's choice.

namespace uci {

// Lets another thread end a go early: perft keeps the counts of the root
// moves it finished, the computer the deepest search it finished.
class SearchControl {
public:
    void request_stop();
    bool stop_requested() const;
    // Before a go.
    void clear();
    // Marks engine as working, where a stop reaches it at once; false when a
    // stop came first. end() when it is done.
    bool begin(MChess& engine);
    void end();

private:
    mutable std::mutex m_mutex;
    MChess* m_pEngine = nullptr;
    bool m_bStop = false;
};

// Perft
struct PerftLine {
    std::string m_szMove;
    std::uint64_t m_nNodes = 0;
};

// Perft of depth (1 to chess::kMaxPerftDepth) for each legal move of the side
// to move, in the order of that side's move list; a pawn reaching its last row
// gives one line per promotion piece. g_pan must hold game's position and is
// left holding it.
std::vector<PerftLine> perft_divide(UciGame& game, int depth, SearchControl& control);

// Computer opponent
struct RootScore {
    std::string m_szMove;
    int m_nScore = 0;  // as the search keeps it: positive favours black
};

struct ComputerMove {
    std::vector<RootScore> m_roots;  // in the order they were scored
    std::string m_szBest;            // empty when the side to move has no legal move
    int m_nScore = 0;                // the best move's root score, as m_roots keeps it
    int m_nPlies = 0;                // plies looked at, and after a root capture below level 5
    int m_nDeepestPlies = 0;
    std::int64_t m_nNodes = 0;
    double m_fMilliseconds = 0;
};

// How far and on how many threads the computer searches.
struct SearchLimits {
    int m_nLevel = 0;    // 0-4
    int m_nPlies = 0;    // 2-8 overrides the level's depth; 0 keeps it
    int m_nThreads = 0;  // 1 to chess::kMaxSearchThreads; 0 the machine's cores, at most kMaxSearchThreads
};

// The move play_ai chooses within limits for the side to move of game, made
// legal where the search's choice is not. Searched 2 plies deep first and one ply deeper each
// time up to that depth, so that a stop has a move to answer: the deepest
// search finished; each depth tries first the replies that refuted the root
// moves at the one before. The computer always plays the top side, so the
// search runs on search, set up as a copy with the side to move on top;
// game's position is put back on g_pan afterwards.
ComputerMove computer_move(const UciGame& game, UciGame& search, const SearchLimits& limits, SearchControl& control);

}  // namespace uci
