/*
 * Builds chess positions for tests, records them and plays moves on them. A position comes from a
 * piece list or from FEN text; both setups end with a populated game, and a snapshot then freezes
 * the board with its en passant and castling state so two moments can be compared exactly. Board
 * contents live both in the global g_pan and in the game's own m_pan, so hand-made setups must
 * write both.
 */
#include "test_positions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "chess/fen.h"

namespace chess::test {

void set_pieces(MChess& chess, int bottomColor, const std::vector<Piece>& pieces)
{
    // Must come first: the loops below overwrite the board, while the other state set here stays.
    chess.init_ready(bottomColor, other_color(bottomColor));
    for (auto& row : g_pan)
        for (MStone& stone : row)
            stone.set(kEmpty, kNoColor);
    // The colour follows from the code: anything below kBlack is white. Coordinates are not
    // range-checked, and a later entry for the same square replaces an earlier one.
    for (const Piece& piece : pieces)
        g_pan[piece.m_nRow][piece.m_nCol].set(piece.m_nType, piece.m_nType < kBlack ? kWhite : kBlack);
    for (int row = 0; row < kBoardSize; ++row)
        for (int col = 0; col < kBoardSize; ++col)
            chess.m_pan[row][col].set(g_pan[row][col].m_nType, g_pan[row][col].m_nColor);
}

int set_fen_or_fail(MChess& chess, std::string_view fen, int bottomColor)
{
    const FenSetup setup = set_fen(chess, fen, bottomColor);
    // EXPECT does not stop the test, so after a refusal the caller still receives m_nSideToMove
    // and carries on.
    EXPECT_TRUE(setup.m_bOk) << fen << ": " << setup.m_strError;
    return setup.m_nSideToMove;
}

Snapshot Snapshot::of(const MChess& chess, const MStone (&pan)[kBoardSize][kBoardSize])
{
    Snapshot snapshot{};
    for (int row = 0; row < kBoardSize; ++row) {
        for (int col = 0; col < kBoardSize; ++col) {
            snapshot.m_nType[row][col] = pan[row][col].m_nType;
            snapshot.m_nColor[row][col] = pan[row][col].m_nColor;
        }
    }
    snapshot.m_nPassRow = chess.m_nPassRow;
    snapshot.m_nPassCol = chess.m_nPassCol;
    for (int flag = 0; flag < kCastleFlagCount; ++flag)
        snapshot.m_cRcast[flag] = chess.m_cRcast[flag];
    return snapshot;
}

std::string describe(const Snapshot& snapshot)
{
    std::ostringstream text;
    for (int row = 0; row < kBoardSize; ++row) {
        for (int col = 0; col < kBoardSize; ++col)
            text << snapshot.m_nType[row][col] << '/' << snapshot.m_nColor[row][col] << ' ';
        text << '\n';
    }
    text << "pass " << snapshot.m_nPassRow << ',' << snapshot.m_nPassCol << " castling";
    for (const int flag : snapshot.m_cRcast)
        text << ' ' << flag;
    return text.str();
}

bool play(MChess& chess, int fromRow, int fromCol, int toRow, int toCol)
{
    int rows[kMaxPieceMoves];
    int cols[kMaxPieceMoves];
    int special[2] = {-1, -1};
    // The filled arrays are not read afterwards; acceptance rests on is_move alone.
    chess.find_all_move(rows, cols, fromRow, fromCol, special, 2);
    if (!chess.is_move(fromRow, fromCol, toRow, toCol))
        return false;
    chess.set_move(fromRow, fromCol, toRow, toCol);
    return true;
}

bool play(MChess& chess, std::string_view move)
{
    Square from;
    Square to;
    // The length test runs first, so both substr calls stay in range; "e2e4" splits into "e2" and
    // "e4", while a five-character "e7e8q" returns false.
    if (move.size() != 4 || !parse_square(move.substr(0, 2), chess.m_nBottomColor, from)
        || !parse_square(move.substr(2, 2), chess.m_nBottomColor, to))
        return false;
    return play(chess, from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol);
}

}  // namespace chess::test
