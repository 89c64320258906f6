#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "chess/mchess.h"
#include "chess/movegen.h"

// Whole-side move lists, shared by the rules and the search.

namespace chess {

// Collects the indexes of a move list with their take codes and gives them
// back in the order of a stable sort by take code. Quiet moves are most of a
// list and already in order, so only the others are sorted, by insertion.
// Codes outside 0-14 sort as castling.
class TakeOrder {
public:
    void add(int index, int take)
    {
        if (static_cast<unsigned>(take) >= kTakeCodeCount)
            take = kTakeCastle;
        if (take == kTakeNone) {
            m_nQuiet[m_nQuietCount++] = static_cast<std::uint8_t>(index);
            return;
        }
        int at = m_nOtherCount++;
        for (; at > 0 && m_nOtherTake[at - 1] > take; --at) {
            m_nOther[at] = m_nOther[at - 1];
            m_nOtherTake[at] = m_nOtherTake[at - 1];
        }
        m_nOther[at] = static_cast<std::uint8_t>(index);
        m_nOtherTake[at] = static_cast<std::uint8_t>(take);
    }

    // Writes the order and returns the number of captures, which come first; the quiet moves follow.
    int write(std::uint8_t* order) const
    {
        int captures = 0;
        while (captures < m_nOtherCount && m_nOtherTake[captures] < kTakeNone)
            ++captures;
        std::copy(m_nOther, m_nOther + captures, order);
        std::copy(m_nQuiet, m_nQuiet + m_nQuietCount, order + captures);
        std::copy(m_nOther + captures, m_nOther + m_nOtherCount, order + captures + m_nQuietCount);
        return captures;
    }

    int quiet_count() const { return m_nQuietCount; }

private:
    std::uint8_t m_nQuiet[kMaxListMoves];
    std::uint8_t m_nOther[kMaxListMoves];
    std::uint8_t m_nOtherTake[kMaxListMoves];
    int m_nQuietCount = 0;
    int m_nOtherCount = 0;
};

}  // namespace chess

template <class Each>
bool MChess::for_each_piece(int color, Each&& each) const
{
    for (std::uint64_t pieces = m_nSideSquares[side_index(color)]; pieces != 0; pieces &= pieces - 1)
        if (each(std::countr_zero(pieces)))
            return true;
    return false;
}

template <class Note>
int MChess::append_moves(MMove* list, int start, int color, Note&& note)
{
    const MStone* board = chess::movegen::squares_of(m_pBoard);
    int count = start;
    for_each_piece(color, [&](int square) {
        // Never reached by the material of a real game; keeps the list in bounds.
        if (count > chess::kMaxListMoves - chess::kMaxPieceMoves)
            return true;
        const int row = chess::movegen::row_of(square);
        const int col = chess::movegen::col_of(square);
        auto append = [&](int to, int take) {
            note(count, take, square, to);
            list[count++].set(row, col, chess::movegen::row_of(to), chess::movegen::col_of(to), take);
            return false;
        };
        chess::movegen::visit_candidates(*this, board, square, append);
        return false;
    });
    return count;
}

