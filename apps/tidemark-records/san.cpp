/*
 * Builds a move's SAN in two stages around the engine's playing of it: san_prefix before the move,
 * while the piece still stands on its starting square, and san_text afterwards, when the check and
 * mate flags describe the new position. Pieces are read from the shared board g_pan, and the names
 * of files and ranks depend on which colour is at the bottom.
 */
#include "san.h"

#include "chess/fen.h"

namespace records {
namespace {

// Indexed by piece type modulo the colour offset 6: a black queen is 6 + 1 = 7, and 7 % 6 = 1
// gives Q.
constexpr char kPieceLetters[] = "KQRBNP";
constexpr int kKingSideFile = 6;  // the king lands on g when castling short
constexpr int kMaxSpecial = 2;

struct Rivals {
    bool m_bAny = false;
    bool m_bSameFile = false;
    bool m_bSameRank = false;
};

bool is_capture(int take)
{
    return take < chess::kTakeNone || take == chess::kTakeEnPassant;
}

// Whether the piece on (row, col) has a legal move to the landing square.
bool reaches(MChess& chess, int row, int col, const SanMove& move)
{
    int rows[chess::kMaxPieceMoves];
    int cols[chess::kMaxPieceMoves];
    int special[kMaxSpecial] = {-1, -1};
    const int count = chess.find_all_move(rows, cols, row, col, special, kMaxSpecial);
    for (int i = 0; i < count; ++i) {
        // Being listed as a candidate is not enough: is_move_check gives the final answer.
        if (rows[i] == move.m_nToRow && cols[i] == move.m_nToCol)
            return chess.is_move_check(row, col, move.m_nToRow, move.m_nToCol);
    }
    return false;
}

// The other pieces of the mover's type that could also go to the landing square.
Rivals find_rivals(MChess& chess, const SanMove& move)
{
    const int type = g_pan[move.m_nFromRow][move.m_nFromCol].m_nType;
    const int bottom = chess.m_nBottomColor;
    Rivals rivals;
    for (int row = 0; row < chess::kBoardSize; ++row) {
        for (int col = 0; col < chess::kBoardSize; ++col) {
            const bool self = row == move.m_nFromRow && col == move.m_nFromCol;
            // The type includes the colour, so the opponent's pieces never match.
            if (self || g_pan[row][col].m_nType != type || !reaches(chess, row, col, move))
                continue;
            rivals.m_bAny = true;
            rivals.m_bSameFile |= chess::file_of(col, bottom) == chess::file_of(move.m_nFromCol, bottom);
            rivals.m_bSameRank |= chess::rank_of(row, bottom) == chess::rank_of(move.m_nFromRow, bottom);
        }
    }
    return rivals;
}

}  // namespace

std::string san_prefix(MChess& chess, const SanMove& move)
{
    const std::string from = chess::square_name(move.m_nFromRow, move.m_nFromCol, chess.m_nBottomColor);
    const int kind = g_pan[move.m_nFromRow][move.m_nFromCol].m_nType % chess::kBlack;
    // Two pawns of one side that can capture on the same square stand on different files, so the
    // file alone is enough and no rivals are sought.
    if (kind == chess::kPawn)
        return move.m_nFromCol != move.m_nToCol ? from.substr(0, 1) : std::string();
    std::string prefix(1, kPieceLetters[kind]);
    const Rivals rivals = find_rivals(chess, move);
    if (!rivals.m_bAny)
        return prefix;
    // The file when it tells the pieces apart, else the rank, else both.
    if (!rivals.m_bSameFile)
        return prefix + from[0];
    // Rooks on a1 and a5 that can both go to a3 share the file but not the rank, so the one from
    // a1 gets "R1".
    if (!rivals.m_bSameRank)
        return prefix + from[1];
    return prefix + from;
}

std::string san_text(const MChess& chess, const SanMove& move, const std::string& prefix)
{
    std::string text;
    if (move.m_nTake == chess::kTakeCastle) {
        const bool kingSide = chess::file_of(move.m_nToCol, chess.m_nBottomColor) == kKingSideFile;
        text = kingSide ? "O-O" : "O-O-O";
    } else {
        text = prefix + (is_capture(move.m_nTake) ? "x" : "")
            + chess::square_name(move.m_nToRow, move.m_nToCol, chess.m_nBottomColor);
        // Kind 0 means no promotion here, although index 0 of the letters is the king's.
        if (move.m_nPromotedKind > 0)
            text += std::string("=") + kPieceLetters[move.m_nPromotedKind];
    }
    // Mate is tested first, since a mating move also gives check and must carry only one mark.
    if (chess.m_bMate)
        return text + "#";
    return chess.m_bCheck ? text + "+" : text;
}

}  // namespace records
