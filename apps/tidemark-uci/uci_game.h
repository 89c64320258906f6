#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "chess/fen.h"
#include "chess/mchess.h"

// One position held by the UCI program: an engine set up from FEN, the side to
// move and the move clocks, which the engine itself does not keep.

namespace uci {

inline constexpr int kNoPromotion = -1;

// A move in long algebraic form ("e2e4", "e7e8q") read for one orientation.
struct LongMove {
    chess::Square m_from;
    chess::Square m_to;
    int m_nPromoteKind = kNoPromotion;  // chess::kQueen ... chess::kKnight
};

// Reads text as a long algebraic move; false for anything malformed.
bool parse_long_move(std::string_view text, int bottomColor, LongMove& move);
// The long algebraic name of move, with the suffix of promoteKind if any.
std::string long_move_name(const MMove& move, int promoteKind, int bottomColor);
// True when move takes a pawn of board to its last row.
bool is_promotion(const MStone board[chess::kBoardSize][chess::kBoardSize], const MMove& move);
using chess::other_color;

class UciGame {
public:
    UciGame();

    // Setting up
    // Starts a game from fen with bottomColor at the bottom; on false error
    // says why and the game is not to be used.
    bool set_fen(std::string_view fen, int bottomColor, std::string& error);

    // Playing moves
    // Plays text for the side to move through the calls the game screen makes
    // for a touched move (find_all_move, is_move, set_move, after_promotion);
    // on false error says why and nothing has changed.
    bool play(std::string_view text, std::string& error);

    // Reading the position
    std::string fen() const;
    int side_to_move() const { return m_nSideToMove; }
    int bottom_color() const { return m_pChess->m_nBottomColor; }
    MChess& engine() { return *m_pChess; }
    const MChess& engine() const { return *m_pChess; }

    // g_pan is shared by every engine: puts this game's position back on it
    // after another engine has used it.
    void restore_board() const;

private:
    // Why the side to move may not play move, or empty.
    std::string refusal(const LongMove& move) const;
    void advance_clocks(bool bPawnMoved);

    std::unique_ptr<MChess> m_pChess;  // large: kept off the stack
    int m_nSideToMove = chess::kWhite;
    int m_nHalfmoveClock = 0;
    int m_nFullmoveNumber = 1;
};

}  // namespace uci
