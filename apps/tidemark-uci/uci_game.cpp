/*
 * Turns long algebraic text into moves on a chess engine's board and carries the side to move and
 * the clocks along with it. A successful set_fen has to come before play. Playing goes through
 * parsing, refusal and the engine's own is_move, and the board changes only after all three agree.
 * The clocks are brought up to date last, from flags the engine sets while moving. Names and
 * squares are read for the colour at the bottom, so the same text maps to other rows when the
 * board is turned.
 */
#include "uci_game.h"

namespace uci {

namespace {

// Promotion suffixes in kind order, from chess::kQueen to chess::kKnight.
constexpr std::string_view kPromotionLetters = "qrbn";
constexpr std::size_t kSquareNameLength = 2;
constexpr std::size_t kPlainMoveLength = 2 * kSquareNameLength;
constexpr int kScreenSpecialCount = 2;  // special indexes the game screen asks for

// Either edge will do for both colours: a pawn never moves backwards, so the only edge row it can
// reach is its last.
bool is_last_row(int row) { return row == 0 || row == chess::kBoardSize - 1; }

// Black's types follow white's at a distance of kBlack, so the remainder drops the colour.
int kind_of(int type) { return type % chess::kBlack; }

// Adds the letter's index to kQueen: 'q' gives kQueen, 'n' kQueen + 3. Capitals are not found, so
// "e7e8Q" counts as malformed.
int promotion_kind(char letter)
{
    const auto index = kPromotionLetters.find(letter);
    return index == std::string_view::npos ? kNoPromotion : chess::kQueen + static_cast<int>(index);
}

}  // namespace

// On false, move may already be partly filled in, so callers must drop it.
bool parse_long_move(std::string_view text, int bottomColor, LongMove& move)
{
    if (text.size() != kPlainMoveLength && text.size() != kPlainMoveLength + 1)
        return false;
    if (!chess::parse_square(text.substr(0, kSquareNameLength), bottomColor, move.m_from) ||
        !chess::parse_square(text.substr(kSquareNameLength, kSquareNameLength), bottomColor, move.m_to))
        return false;
    move.m_nPromoteKind = kNoPromotion;
    if (text.size() == kPlainMoveLength)
        return true;
    move.m_nPromoteKind = promotion_kind(text.back());
    return move.m_nPromoteKind != kNoPromotion;
}

std::string long_move_name(const MMove& move, int promoteKind, int bottomColor)
{
    std::string name = chess::square_name(move.m_nFromRow, move.m_nFromCol, bottomColor) +
                       chess::square_name(move.m_nToRow, move.m_nToCol, bottomColor);
    if (promoteKind != kNoPromotion)
        name += kPromotionLetters[static_cast<std::size_t>(promoteKind - chess::kQueen)];
    return name;
}

// Has to be asked before the move is played, while the pawn still stands on its from square.
bool is_promotion(const MStone board[chess::kBoardSize][chess::kBoardSize], const MMove& move)
{
    const int type = board[move.m_nFromRow][move.m_nFromCol].m_nType;
    return type != chess::kEmpty && kind_of(type) == chess::kPawn && is_last_row(move.m_nToRow);
}

UciGame::UciGame() : m_pChess(std::make_unique<MChess>()) {}

bool UciGame::set_fen(std::string_view fen, int bottomColor, std::string& error)
{
    // Changes the engine at once, whereas the side to move and the clocks below are taken over
    // only when the position is accepted.
    const chess::FenSetup setup = chess::set_fen(*m_pChess, fen, bottomColor);
    if (!setup.m_bOk) {
        error = "bad fen: " + setup.m_strError;
        return false;
    }
    // The side to move could take the king; the engine has no rule for that.
    if (m_pChess->is_check(setup.m_nSideToMove)) {
        error = "bad fen: the side not to move is in check";
        return false;
    }
    m_nSideToMove = setup.m_nSideToMove;
    m_nHalfmoveClock = setup.m_nHalfmoveClock;
    m_nFullmoveNumber = setup.m_nFullmoveNumber;
    return true;
}

bool UciGame::play(std::string_view text, std::string& error)
{
    LongMove move;
    if (!parse_long_move(text, bottom_color(), move)) {
        error = "malformed move " + std::string(text);
        return false;
    }
    if (const std::string reason = refusal(move); !reason.empty()) {
        error = "illegal move " + std::string(text) + " (" + reason + ")";
        return false;
    }

    const int fromRow = move.m_from.m_nRow;
    const int fromCol = move.m_from.m_nCol;
    const int toRow = move.m_to.m_nRow;
    const int toCol = move.m_to.m_nCol;
    // Read before set_move, which takes the piece off this square.
    const bool bPawnMoved = kind_of(m_pChess->get_type(fromRow, fromCol)) == chess::kPawn;
    int rows[chess::kMaxPieceMoves];
    int cols[chess::kMaxPieceMoves];
    int special[kScreenSpecialCount] = {-1, -1};
    m_pChess->find_all_move(rows, cols, fromRow, fromCol, special, kScreenSpecialCount);
    // Last point of refusal: no piece has moved yet, so returning here keeps board and clocks as
    // they were.
    if (!m_pChess->is_move(fromRow, fromCol, toRow, toCol)) {
        error = "illegal move " + std::string(text);
        return false;
    }
    m_pChess->set_move(fromRow, fromCol, toRow, toCol);
    // The kind is valid here, because refusal turned away a pawn reaching its last row without a
    // suffix.
    if (m_pChess->m_bPromote)
        m_pChess->after_promotion(move.m_nPromoteKind);
    advance_clocks(bPawnMoved);
    return true;
}

// A promotion suffix belongs exactly to a pawn reaching its last row: is_move
// would accept the pawn move without one and leave the new piece undecided.
std::string UciGame::refusal(const LongMove& move) const
{
    if (m_pChess->get_color(move.m_from.m_nRow, move.m_from.m_nCol) != m_nSideToMove)
        return "no piece of the side to move there";
    // kTakeNone only fills the field; is_promotion looks at nothing but the squares.
    const MMove squares(move.m_from.m_nRow, move.m_from.m_nCol, move.m_to.m_nRow, move.m_to.m_nCol, chess::kTakeNone);
    const bool bPromotes = is_promotion(m_pChess->m_pan, squares);
    const bool bSuffix = move.m_nPromoteKind != kNoPromotion;
    if (bPromotes && !bSuffix)
        return "promotion piece missing";
    if (!bPromotes && bSuffix)
        return "not a promotion";
    return {};
}

void UciGame::advance_clocks(bool bPawnMoved)
{
    const bool bCaptured = m_pChess->m_bTake || m_pChess->m_bPassTake;
    m_nHalfmoveClock = bPawnMoved || bCaptured ? 0 : m_nHalfmoveClock + 1;
    // Tested before the side changes below, so it still names the mover. From clocks 0 and 1, e2e4
    // gives 0 and 1, then g8f6 gives 1 and 2.
    if (m_nSideToMove == chess::kBlack)
        ++m_nFullmoveNumber;
    m_nSideToMove = other_color(m_nSideToMove);
}

std::string UciGame::fen() const
{
    return chess::get_fen(*m_pChess, m_nSideToMove, m_nHalfmoveClock, m_nFullmoveNumber);
}

void UciGame::restore_board() const
{
    for (int row = 0; row < chess::kBoardSize; ++row) {
        for (int col = 0; col < chess::kBoardSize; ++col) {
            const MStone& stone = m_pChess->m_pan[row][col];
            g_pan[row][col].set(stone.m_nType, stone.m_nColor);
        }
    }
}

}  // namespace uci
