#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chess/mchess.h"

namespace chess::test {

// Piece codes as the board holds them.
constexpr int kWhiteKing = kWhite + kKing;
constexpr int kWhiteQueen = kWhite + kQueen;
constexpr int kWhiteRook = kWhite + kRook;
constexpr int kWhiteBishop = kWhite + kBishop;
constexpr int kWhiteKnight = kWhite + kKnight;
constexpr int kWhitePawn = kWhite + kPawn;
constexpr int kBlackKing = kBlack + kKing;
constexpr int kBlackQueen = kBlack + kQueen;
constexpr int kBlackRook = kBlack + kRook;
constexpr int kBlackBishop = kBlack + kBishop;
constexpr int kBlackKnight = kBlack + kKnight;
constexpr int kBlackPawn = kBlack + kPawn;

// One piece for a hand-made position.
struct Piece {
    int m_nRow;
    int m_nCol;
    int m_nType;
};

// Starts a game with bottomColor at the bottom and replaces the initial
// position by pieces on an otherwise empty board, on both boards. The game's
// counters and flags stay as init_ready left them (no captures, all castling
// rights), so tests set what they need.
void set_pieces(MChess& chess, int bottomColor, const std::vector<Piece>& pieces);

// set_fen that fails the current test when the text is refused; returns the side to move.
int set_fen_or_fail(MChess& chess, std::string_view fen, int bottomColor);

// The rules board and the move state that travels with it, for exact comparisons.
struct Snapshot {
    int m_nType[kBoardSize][kBoardSize];
    int m_nColor[kBoardSize][kBoardSize];
    int m_nPassRow;
    int m_nPassCol;
    int m_cRcast[kCastleFlagCount];

    static Snapshot of(const MChess& chess, const MStone (&pan)[kBoardSize][kBoardSize] = g_pan);
    bool operator==(const Snapshot&) const = default;
};

// A readable dump of a snapshot for failure messages.
std::string describe(const Snapshot& snapshot);

// Plays a move the way the game screen does (find_all_move, is_move,
// set_move); false when the engine refuses it.
bool play(MChess& chess, int fromRow, int fromCol, int toRow, int toCol);
// The same with the squares named, as "e2e4", seen from the engine's bottom colour.
bool play(MChess& chess, std::string_view move);

}  // namespace chess::test
