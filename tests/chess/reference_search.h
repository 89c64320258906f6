#pragma once

#include <ctime>
#include <vector>

#include "chess/mchess.h"

namespace chess::test {

struct RootScore {
    MMove m_move;
    int m_nScore;
};

struct RootSearch {
    std::vector<RootScore> m_scores;  // in list order
    MMove m_chosen;                    // the move to play
};

// The computer's root loop done step by step as described, without the
// engine's shortcuts and with its own values, positional scores, horizon and
// list order: every move of every level is made on the board, scored and
// taken back, and every level sorts its list. Only the per-piece candidates,
// making and taking back moves and the game-end test are the engine's.
// Returns the scored root moves and the move chosen with draws seeded from
// seconds, without playing it; g_pan and the engine's state are left as they
// were, except the horizon, the move lists and save slots.
RootSearch reference_root_search(MChess& chess, int level, std::time_t seconds);

}  // namespace chess::test
