/*
 * Sets up a position from a FEN string, plays one move on the board and compares the resulting
 * notation with the expected text. The notation is built in two stages around the move: the prefix
 * from the position before it, the full text once the piece has moved and a promotion is done. A
 * table of positions drives the check, and each runs with White and then Black at the bottom, so
 * the text must not depend on how the board is turned.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chess/fen.h"
#include "chess/mchess.h"
#include "san.h"

namespace {

constexpr int kMaxSpecial = 2;

// Plays `move` ("e2e4", "c7c8q") from the position and returns its SAN.
std::string san_of(const char* fen, const std::string& move, int bottomColor)
{
    auto chess = std::make_unique<MChess>();
    const chess::FenSetup setup = chess::set_fen(*chess, fen, bottomColor);
    EXPECT_TRUE(setup.m_bOk) << setup.m_strError;
    chess::Square from, to;
    EXPECT_TRUE(chess::parse_square(move.substr(0, 2), bottomColor, from));
    EXPECT_TRUE(chess::parse_square(move.substr(2, 2), bottomColor, to));
    records::SanMove san{from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol};
    const std::string prefix = records::san_prefix(*chess, san);
    int rows[chess::kMaxPieceMoves];
    int cols[chess::kMaxPieceMoves];
    int special[kMaxSpecial] = {-1, -1};
    chess->find_all_move(rows, cols, from.m_nRow, from.m_nCol, special, kMaxSpecial);
    EXPECT_TRUE(chess->is_move(from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol)) << move;
    san.m_nTake = chess->m_curMove.m_nTake;
    chess->set_move(from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol);
    if (chess->m_bPromote) {
        // The index in the string is the promoted kind: q gives 1, r 2, b 3 and n 4. A promoting
        // move written without its fifth letter makes at() throw.
        san.m_nPromotedKind = static_cast<int>(std::string_view("?qrbn").find(move.at(4)));
        chess->after_promotion(san.m_nPromotedKind);
    }
    return records::san_text(*chess, san, prefix);
}

TEST(San, NamesMovesAsChessProgramsDo)
{
    struct Case {
        const char* what;
        const char* fen;
        const char* move;
        const char* san;
    };
    // In the first three cases the queens on e4, h4 and h1 all reach e1. The one on h4 shares its
    // rank with e4 and its file with h1, so it needs both; for h1 the rank is enough, for e4 the
    // file.
    const Case cases[] = {
        {"a queen told apart by file and rank", "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "h4e1", "Qh4e1"},
        {"by rank only", "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "h1e1", "Q1e1"},
        {"by file only", "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "e4e1", "Qee1"},
        {"a pinned rival needs no telling apart", "k7/8/8/7K/8/5N2/8/1N1b4 w - - 0 1", "b1d2", "Nd2"},
        {"castling that gives check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
        {"black castles long", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", "O-O-O"},
        {"a promotion that mates", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "c7c8q", "c8=Q#"},
        {"an under-promotion that mates", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "c7c8r", "c8=R#"},
        {"an en-passant capture", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"a capture by a black pawn that checks", "4k3/8/8/8/8/8/3p4/2R1K3 b - - 0 1", "d2c1q", "dxc1=Q+"},
    };
    for (const Case& c : cases) {
        for (const int bottom : {chess::kWhite, chess::kBlack}) {
            SCOPED_TRACE(std::string(c.what) + (bottom == chess::kBlack ? ", black at the bottom" : ""));
            EXPECT_EQ(san_of(c.fen, c.move, bottom), c.san);
        }
    }
}

}  // namespace
