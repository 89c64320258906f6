#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chess/mchess.h"

// Forsyth-Edwards notation in and out of the engine, and square names, for a
// board seen from either side: with white at the bottom row 0 is rank 8 and
// column 0 is file a; with black at the bottom row 0 is rank 1 and column 0
// is file h.

namespace chess {

inline constexpr std::string_view kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct FenSetup {
    bool m_bOk = false;
    std::string m_strError;  // why the text was refused; empty when m_bOk
    int m_nSideToMove = kWhite;
    int m_nHalfmoveClock = 0;
    int m_nFullmoveNumber = 1;
};

// Starts a game on chess (init_ready with bottomColor at the bottom) and sets
// g_pan, the display board, the castling flags, the en-passant square and the
// capture counters from fen. An absent castling right sets the flag of that
// rook; each side's capture counter is 16 minus the other side's pieces. The
// move clocks are optional. A refused text leaves the initial position set up
// (a bad bottom colour leaves chess untouched).
FenSetup set_fen(MChess& chess, std::string_view fen, int bottomColor);

// Writes g_pan and the castling and en-passant state of chess as FEN text.
std::string get_fen(const MChess& chess, int sideToMove, int halfmoveClock = 0, int fullmoveNumber = 1);

// Board square of a file (0-7 for a-h) and a rank (0-7 for 1-8).
struct Square {
    int m_nRow = 0;
    int m_nCol = 0;
};
Square square_of(int file, int rank, int bottomColor);
int file_of(int col, int bottomColor);
int rank_of(int row, int bottomColor);

// Reads a square name such as "e2"; false for anything else.
bool parse_square(std::string_view name, int bottomColor, Square& square);
// The name of a square on the board, such as "e2"; empty when off the board.
std::string square_name(int row, int col, int bottomColor);

}  // namespace chess
