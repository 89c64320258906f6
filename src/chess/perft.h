#pragma once

#include <cstdint>

#include "chess/mchess.h"

namespace chess {

// Deepest perft: one move list and save slot of the engine per remaining ply.
inline constexpr int kMaxPerftDepth = kSaveSlotCount;

// Counts the legal move sequences of depth plies (1-8) from g_pan with
// sideToMove to move, as the rules of MChess judge them; a pawn reaching the
// last row counts once per promotion piece. Depth 0 counts 1; depths outside
// 0-8 count 0. Uses the engine's move lists and save slots; g_pan and the
// castling and en-passant state are restored. A stop request of the engine
// (MChess::stop_search) ends the count early with a partial number.
std::uint64_t perft(MChess& chess, int sideToMove, int depth);

}  // namespace chess
