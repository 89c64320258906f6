#pragma once

#include <vector>

#include "chess/mchess.h"

namespace chess::test {

struct RootScore {
    MMove m_move;
    int m_nScore;
};

// The computer's root loop done step by step as described, without the
// engine's shortcuts: every move of every level is made on the board, scored
// and taken back, and every level sorts its list. Returns the scored root
// moves in list order; g_pan and the engine's state are left as they were,
// except the move lists and save slots.
std::vector<RootScore> reference_root_scores(MChess& chess, int level);

}  // namespace chess::test
