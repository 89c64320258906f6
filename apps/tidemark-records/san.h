#pragma once

#include <string>

#include "chess/mchess.h"

// Standard algebraic notation for moves played through the rules engine.
namespace records {

// A move as SAN needs it: its squares, and once the engine has played it,
// its take code and promotion piece.
struct SanMove {
    int m_nFromRow = 0;
    int m_nFromCol = 0;
    int m_nToRow = 0;
    int m_nToCol = 0;
    int m_nTake = chess::kTakeNone;  // the take code of the candidate played
    int m_nPromotedKind = 0;         // 1-4 when a pawn promotes, else 0
};

// The piece letter and, where another piece of the same type could also
// legally reach the landing square, the file, rank or both of the starting
// square ("Nbd7", "R1e2", "Qh4e1"); for a pawn the starting file when it
// leaves its file, that is captures. chess must hold the position before the
// move, with the mover's piece on the starting square; the position is
// unchanged afterwards, the engine's candidate list is not.
std::string san_prefix(MChess& chess, const SanMove& move);

// The whole SAN of the move: prefix, capture mark, landing square, promotion
// ("=Q"), or "O-O" / "O-O-O" for castling; then "+" or "#" from the engine's
// judgement of the position after it (m_bCheck, m_bMate).
std::string san_text(const MChess& chess, const SanMove& move, const std::string& prefix);

}  // namespace records
