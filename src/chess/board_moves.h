/*
 * Applies a move to a board array and reverses it, while keeping the en-passant square, the
 * castling flags and the per-side square bits in step. make_move shifts the stones first, because
 * note_move and follow_passrcast read the moved piece from its landing square. take_back rebuilds
 * the stones from the move and its take code, but the old rights cannot be worked out that way:
 * the caller must have saved them in the same slot before making the move. The square bits
 * describe m_pBoard alone, so moves on another array leave them untouched.
 */
#pragma once

#include <cassert>
#include <cstdint>

#include "chess/mchess.h"
#include "chess/movegen.h"

// Making and taking back moves, with the en-passant square, the castling
// flags and the side squares that travel with them: here rather than in
// mchess.cpp so that the search, which does little else, gets them inlined.

namespace chess::detail {

#ifndef NDEBUG
// The colour is stored beside the type although the type implies it: type 8, a black rook, must
// carry colour 6. This debug check catches a square where only one of the two was written.
inline bool board_consistent(MStone pan[kBoardSize][kBoardSize])
{
    const MStone* board = movegen::squares_of(pan);
    for (int square = 0; square < movegen::kSquareCount; ++square)
        if (board[square].m_nColor != movegen::color_of_type(board[square].m_nType))
            return false;
    return true;
}
#endif

}  // namespace chess::detail

inline void MChess::make_move(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, bool bUpdate)
{
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    chess::movegen::move_stone(pan[move.m_nToRow][toCol], pan[fromRow][move.m_nFromCol]);
    // The move itself describes the king, so the rook is placed from the direction: a king going
    // from column 4 to 6 brings the rook from column 7 to 5, and one going to column 2 brings it
    // from column 0 to 3.
    if (move.m_nTake == chess::kTakeCastle) {
        // Whatever stands on the corner goes with the king: the flags vouch for the rook.
        if (toCol > move.m_nFromCol)
            chess::movegen::move_stone(pan[fromRow][toCol - 1], pan[fromRow][chess::movegen::kLastCol]);
        else
            chess::movegen::move_stone(pan[fromRow][toCol + 1], pan[fromRow][0]);
    } else if (move.m_nTake == chess::kTakeEnPassant) {
        // The captured pawn stands beside the mover's starting square, on the starting row and the
        // landing column, not where the capturing pawn lands.
        chess::movegen::clear_square(pan[fromRow][toCol]);
    }
    note_move(pan, move, false);
    if (bUpdate)
        follow_passrcast(pan, move);
}

inline void MChess::take_back(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, int slot)
{
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    MStone& from = pan[fromRow][move.m_nFromCol];
    MStone& to = pan[move.m_nToRow][toCol];
    assert(chess::movegen::is_piece(to.m_nType) && "undo_move needs the position right after the move");
    from.set(to.m_nType, to.m_nColor);
    switch (move.m_nTake) {
    case chess::kTakeCastle:
        chess::movegen::clear_square(to);
        if (toCol > move.m_nFromCol)
            chess::movegen::move_stone(pan[fromRow][chess::movegen::kLastCol], pan[fromRow][toCol - 1]);
        else
            chess::movegen::move_stone(pan[fromRow][0], pan[fromRow][toCol + 1]);
        break;
    case chess::kTakeEnPassant:
        chess::movegen::clear_square(to);
        // The take code 13 does not say whose pawn was captured, so its colour is the opposite of
        // the piece just put back.
        if (from.m_nColor == chess::kWhite)
            pan[fromRow][toCol].set(chess::kBlack + chess::kPawn, chess::kBlack);
        else
            pan[fromRow][toCol].set(chess::kWhite + chess::kPawn, chess::kWhite);
        break;
    default:
        // Quiet moves come here too: kTakeNone and kEmpty are both 12, so writing the take code as
        // a type empties the square, while codes 0-11 put the captured piece back.
        to.set(move.m_nTake, chess::movegen::color_of_type(move.m_nTake));
        break;
    }
    note_move(pan, move, true);
    assert(chess::detail::board_consistent(pan));
    // The slot is copied back whether or not the move was made with bUpdate, so it must hold the
    // state from before this move.
    restore_passrcast(slot);
}

inline void MChess::follow_passrcast(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move)
{
    // An en-passant chance lasts for one reply, so the old square is dropped before this move can
    // set a new one.
    if (m_nPassCol != -1)
        m_nPassCol = m_nPassRow = -1;
    const int fromRow = move.m_nFromRow;
    const int toRow = move.m_nToRow;
    const int moved = pan[toRow][move.m_nToCol].m_nType;
    // A rook's right goes when a rook leaves, or is captured on, a corner of
    // its own side's back row: a rook on the other side's corner is none of
    // that side's castling rooks.
    const auto corner_left = [this](int color, int row, int col) {
        // A flag of 1 means the right is gone. Once the king's flag is set the rook flags no
        // longer matter, and a corner counts only on the row where that colour started.
        const int flags = chess::movegen::flags_of(color);
        const int homeRow = color == m_nBottomColor ? chess::movegen::kLastRow : 0;
        if (m_cRcast[flags + chess::kKingFlag] || row != homeRow)
            return;
        if (col == 0)
            m_cRcast[flags + chess::kRookCol0Flag] = 1;
        else if (col == chess::movegen::kLastCol)
            m_cRcast[flags + chess::kRookCol7Flag] = 1;
    };
    const int moverColor = chess::movegen::color_of_type(moved);
    const int moverFlags = chess::movegen::flags_of(moverColor);
    switch (chess::movegen::is_piece(moved) ? chess::movegen::kind_of(moved) : chess::kEmpty) {
    case chess::kPawn:
        // The remembered square is the one the pawn jumped over: a step from row 6 to row 4 stores
        // row 5.
        if (fromRow - toRow == -2 || fromRow - toRow == 2) {
            m_nPassRow = (fromRow + toRow) / 2;
            m_nPassCol = move.m_nFromCol;
        }
        break;
    case chess::kKing:
        if (!m_cRcast[moverFlags + chess::kKingFlag])
            m_cRcast[moverFlags + chess::kKingFlag] = m_cRcast[moverFlags + chess::kRookCol0Flag] = m_cRcast[moverFlags + chess::kRookCol7Flag] = 1;
        break;
    case chess::kRook:
        corner_left(moverColor, fromRow, move.m_nFromCol);
        break;
    default:
        break;
    }
    // This runs whatever piece captured, so one move can cost both sides a right: a rook going
    // from row 7 to row 0 along column 0 and taking a rook there sets both column-0 flags, if both
    // kings still have theirs clear.
    if (move.m_nTake == chess::kWhite + chess::kRook || move.m_nTake == chess::kBlack + chess::kRook)
        corner_left(chess::movegen::color_of_type(move.m_nTake), toRow, move.m_nToCol);
    // With both rooks' rights gone the king cannot castle either; setting its flag lets
    // corner_left stop at its first test from then on.
    for (const int flags : {chess::kWhiteFlags, chess::kBlackFlags})
        if (m_cRcast[flags + chess::kRookCol0Flag] && m_cRcast[flags + chess::kRookCol7Flag])
            m_cRcast[flags + chess::kKingFlag] = 1;
}

// A slot holds one state and saving overwrites it, so moves that are nested inside each other need
// different slots.
inline void MChess::save_passrcast(int slot)
{
    m_nSavePassCol[slot] = m_nPassCol;
    m_nSavePassRow[slot] = m_nPassRow;
    for (int flag = 0; flag < chess::kCastleFlagCount; ++flag)
        m_cSaveRcast[flag][slot] = m_cRcast[flag];
}

inline void MChess::restore_passrcast(int slot)
{
    m_nPassCol = m_nSavePassCol[slot];
    m_nPassRow = m_nSavePassRow[slot];
    for (int flag = 0; flag < chess::kCastleFlagCount; ++flag)
        m_cRcast[flag] = m_cSaveRcast[flag][slot];
}

inline void MChess::note_square(int square)
{
    const MStone& stone = chess::movegen::squares_of(m_pBoard)[square];
    const std::uint64_t bit = std::uint64_t{1} << square;
    // Both sides' bits are cleared before the board is read, so a square that changed hands or was
    // emptied keeps no stale owner.
    m_nSideSquares[0] &= ~bit;
    m_nSideSquares[1] &= ~bit;
    if (!chess::movegen::is_side(stone.m_nColor))
        return;
    m_nSideSquares[side_index(stone.m_nColor)] |= bit;
    if (stone.m_nType == stone.m_nColor + chess::kKing)
        m_nKingSquare[side_index(stone.m_nColor)] = square;
}

inline void MChess::note_move(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, bool bUndone)
{
    if (pan != m_pBoard)
        return;
    const int fromRow = move.m_nFromRow;
    const int toCol = move.m_nToCol;
    const int from = chess::movegen::square_at(fromRow, move.m_nFromCol);
    const int to = chess::movegen::square_at(move.m_nToRow, toCol);
    // The board has already changed when this is called, so the piece is on its landing square
    // after a move and on its starting square after an undo.
    const MStone& piece = chess::movegen::squares_of(m_pBoard)[bUndone ? from : to];
    if (!chess::movegen::is_side(piece.m_nColor)) {
        note_square(from);
        note_square(to);
        return;
    }
    // The moving piece swaps its two squares whichever way it goes.
    const int side = side_index(piece.m_nColor);
    // The exclusive or relies on exactly one of the two bits being set for this side. From row 6
    // to row 4 in column 4 it clears bit 52 and sets bit 36; the same operation on undo swaps them
    // back.
    m_nSideSquares[side] ^= (std::uint64_t{1} << from) | (std::uint64_t{1} << to);
    if (piece.m_nType == piece.m_nColor + chess::kKing)
        m_nKingSquare[side] = bUndone ? from : to;
    // The landing square is read again to settle the captured side's bit: it goes when the capture
    // is made and comes back when it is undone.
    if (move.m_nTake < chess::kTakeNone) {
        note_square(to);
    } else if (move.m_nTake == chess::kTakeCastle) {
        // Only the king was handled above. Reading the corner and the rook's inner square from the
        // board serves both directions without knowing which one applies.
        note_square(chess::movegen::square_at(fromRow, toCol > move.m_nFromCol ? chess::movegen::kLastCol : 0));
        note_square(chess::movegen::square_at(fromRow, toCol > move.m_nFromCol ? toCol - 1 : toCol + 1));
    } else if (move.m_nTake == chess::kTakeEnPassant) {
        note_square(chess::movegen::square_at(fromRow, toCol));
    }
}
