// Two players on one device: the whole road of a move by taps.
#include <string>

#include "chess/fen.h"
#include "game_fixture.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

// Plays two-sided games through simulated taps and checks what each move leaves behind in the
// sprites, the move record, the sounds, the capture labels and the popups. A test starts a scene,
// plays lead-in moves to reach the position it needs, makes the move of interest and then reads
// the scene's fields directly. Squares are given as row then column with row 0 at the top, and a
// move lists its from square before its to square. Player 1's pieces start on rows 6 and 7, so the
// same chess move has different coordinates when black is player 1.
constexpr int W = COLOR_WHITE;
constexpr int B = COLOR_BLACK;

class TwoPlayerTest : public GameSceneTest {};

TEST_F(TwoPlayerTest, FoolsMateByTapsEndsWithTheTwoPlayerResult)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    // 1. f3 e5 2. g4, which opens the diagonal from h4 to the white king. The game must still be
    // open here, so that the result can only come from the queen's move.
    play_all({{6, 5, 5, 5}, {1, 4, 3, 4}, {6, 6, 4, 6}});
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    play({0, 3, 4, 7});

    // The result is told from player 1's side: white is player 1 and is mated, hence a loss.
    EXPECT_EQ(scene.m_cResult, RESULT_LOSE);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_TWO_RESULT);
    EXPECT_EQ(count_sound("snd/04_checkmate.ogg"), 1);
    EXPECT_EQ(count_sound("snd/14_resultPopUp.ogg"), 1);
    EXPECT_EQ(scene.m_cGiboCount, 4);
    // The queen's ply: from d8 (0, 3) to h4 (4, 7).
    EXPECT_EQ(scene.m_cGiboCol[3], 7 * 10 + 3);
    EXPECT_EQ(scene.m_cGiboRow[3], 4 * 10 + 0);
    // Kind 12 marks an ordinary move; the mate itself leaves no trace in the record.
    EXPECT_EQ(scene.m_cGiboKind[3], 12);
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled());
    // Two-player results change no statistics.
    EXPECT_EQ(ex_cLocalGame, 0);
}

TEST_F(TwoPlayerTest, SelectionShowsLegalTargetsWithTheirTints)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    play_all({{6, 4, 4, 4}, {1, 3, 3, 3}});
    tap_square(4, 4);

    // The e4 pawn can go to e5 or take on d5.
    EXPECT_EQ(scene.m_pSelectGimul, sprite_at(4, 4));
    EXPECT_FLOAT_EQ(scene.m_pSelectGimul->scale_x(), 1.2f);
    int shown = 0;
    for (int i = 0; i < GAME_MOVE_POINT_COUNT; ++i) {
        const engine::Sprite* pPoint = scene.m_pMovePoint[i];
        if (!pPoint->is_visible())
            continue;
        ++shown;
        // Only d5, at (3, 3), holds a black piece, so its point is red and the one on e5 stays
        // black.
        const bool bCapture = pPoint->position() == square_point(3, 3);
        SCOPED_TRACE(i);
        const engine::Color3 expected = bCapture ? engine::Color3{208, 0, 0} : engine::Color3{0, 0, 0};
        EXPECT_EQ(pPoint->color(), expected);
    }
    EXPECT_EQ(shown, 2);

    // An empty square that is no target changes nothing; re-touching re-selects.
    tap_square(5, 0);
    EXPECT_EQ(scene.m_cSelectRow, 4);
    tap_square(4, 4);
    // Each selection sounds once: two from the lead-in moves, one from the first tap on e4 and one
    // from the re-touch. The tap on (5, 0) adds none.
    EXPECT_EQ(count_sound("snd/10_select.ogg"), 4);
}

TEST_F(TwoPlayerTest, PinnedPieceShowsOnlyMovesThatKeepTheKingSafe)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    // 1. e4 e5 2. Nc3 Bb4 3. d3 a6: the c3 knight is pinned to its king.
    play_all({{6, 4, 4, 4}, {1, 4, 3, 4}, {7, 1, 5, 2}, {0, 5, 4, 1}, {6, 3, 5, 3}, {1, 0, 2, 0}});
    // 3. d3 emptied d2, so only the knight stands between the bishop on b4 and the king on e1.
    tap_square(5, 2);
    EXPECT_EQ(scene.m_pSelectGimul, sprite_at(5, 2));
    for (const engine::Sprite* pPoint : scene.m_pMovePoint)
        EXPECT_FALSE(pPoint->is_visible());
    // The count also covers moves that would expose the king. Those points are merely hidden, so
    // visibility and not the count tells whether a move is legal.
    EXPECT_GT(scene.m_nPointCount, 0);
}

// One castling: the moves that clear the way, the king's own move, and the columns the rook leaves
// and reaches. The rook's row is not stored because it is the king's.
struct CastlingCase {
    const char* name;
    int player1;
    std::vector<Move> moves;
    Move king;
    int rookFromCol;
    int rookToCol;
};

TEST_F(TwoPlayerTest, CastlingMovesTheRookBesideTheKing)
{
    // With black at the bottom the columns are mirrored: the king starts on column 3, its king
    // side is towards column 0 and its queen side towards column 7. The rook therefore goes from 0
    // to 2 or from 7 to 4.
    const CastlingCase cases[] = {
        {"white bottom, king side", W,
         {{7, 6, 5, 5}, {1, 0, 2, 0}, {6, 4, 5, 4}, {2, 0, 3, 0}, {7, 5, 6, 4}, {1, 1, 2, 1}},
         {7, 4, 7, 6}, 7, 5},
        {"white bottom, black's queen side", W,
         {{6, 0, 5, 0}, {0, 1, 2, 2}, {5, 0, 4, 0}, {1, 3, 2, 3}, {6, 7, 5, 7}, {0, 2, 2, 4}, {5, 7, 4, 7},
          {0, 3, 1, 3}, {7, 7, 6, 7}},
         {0, 4, 0, 2}, 0, 3},
        {"black bottom, king side", B,
         {{1, 0, 2, 0}, {6, 1, 5, 1}, {2, 0, 3, 0}, {7, 2, 6, 1}, {1, 7, 2, 7}, {7, 1, 5, 2}, {2, 7, 3, 7}},
         {7, 3, 7, 1}, 0, 2},
        {"black bottom, white's queen side", B,
         {{0, 6, 2, 7}, {6, 0, 5, 0}, {1, 4, 2, 4}, {5, 0, 4, 0}, {0, 5, 2, 3}, {6, 7, 5, 7}, {0, 4, 1, 4},
          {5, 7, 4, 7}},
         {0, 3, 0, 5}, 7, 4},
    };
    for (const CastlingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sounds of the previous case would otherwise add to the count of one expected below.
        clear_records();
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, static_cast<std::int8_t>(c.player1));
        for (const Move& move : c.moves)
            play(move);
        const int rookRow = c.king.fromRow;
        // Taken before the king moves, so that the later comparison proves the same sprite was
        // moved and not a new one drawn.
        const GimulSprite* pRook = sprite_at(rookRow, c.rookFromCol);
        ASSERT_NE(pRook, nullptr);
        play(c.king);

        EXPECT_EQ(sprite_at(rookRow, c.rookToCol), pRook);
        EXPECT_EQ(pRook->position(), square_point(rookRow, c.rookToCol));
        // Kings are type 0 for white and 6 for black, so the remainder by 6 is 0 for both.
        EXPECT_EQ(sprite_at(c.king.toRow, c.king.toCol)->m_cType % 6, 0);
        EXPECT_EQ(count_sound("snd/06_castling.ogg"), 1);
        EXPECT_EQ(scene.m_cGiboKind[scene.m_cGiboCount - 1], 14);
        // The castling move is judged: the turn passes once, to the other side.
        EXPECT_EQ(scene.m_cTurn, c.king.fromRow == 7 ? (c.player1 == W ? B : W) : c.player1);
        EXPECT_FALSE(scene.m_bBusy);
    }
}

TEST_F(TwoPlayerTest, KingsCastlingTargetsAreTintedAndTheMoveMarkStaysOnTheKing)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    ASSERT_TRUE(chess::set_fen(*scene.m_pChess, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", W).m_bOk);
    // The position was loaded into the chess object alone; the sprites must be redrawn to match
    // before squares are tapped.
    scene.draw_gimul();
    tap_square(7, 4);

    // Both castling targets are present at once, one in each special slot; their order is left
    // open.
    ASSERT_GE(scene.m_nSpecialIdx[0], 0);
    ASSERT_GE(scene.m_nSpecialIdx[1], 0);
    int shown = 0;
    for (int i = 0; i < GAME_MOVE_POINT_COUNT; ++i) {
        const engine::Sprite* pPoint = scene.m_pMovePoint[i];
        if (!pPoint->is_visible())
            continue;
        SCOPED_TRACE(i);
        ++shown;
        const bool bCastling = i == scene.m_nSpecialIdx[0] || i == scene.m_nSpecialIdx[1];
        EXPECT_EQ(pPoint->position(), square_point(scene.m_nPointRow[i], scene.m_nPointCol[i]));
        const engine::Color3 expected = bCastling ? engine::Color3{0, 186, 255} : engine::Color3{0, 0, 0};
        EXPECT_EQ(pPoint->color(), expected);
    }
    // Five single steps (d1, d2, e2, f2, f1) and the two castling squares.
    EXPECT_EQ(shown, 7);

    tap_square(7, 6);
    settle();
    EXPECT_TRUE(scene.m_pMoveMark->is_visible());
    // The rook lands on f1 in the same ply, yet the mark belongs on g1.
    EXPECT_EQ(scene.m_pMoveMark->position(), square_point(7, 6));
    EXPECT_NE(sprite_at(7, 5), nullptr);
    for (const engine::Sprite* pPoint : scene.m_pMovePoint)
        EXPECT_FALSE(pPoint->is_visible());
}

TEST_F(TwoPlayerTest, EnPassantTakesThePawnBesideAndAnnouncesIt)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    // 1. e4 a6 2. e5 d5: the double step must be the very last ply, or the right to take en
    // passant is gone.
    play_all({{6, 4, 4, 4}, {1, 0, 2, 0}, {4, 4, 3, 4}, {1, 3, 3, 3}});
    const GimulSprite* pVictim = sprite_at(3, 3);
    ASSERT_NE(pVictim, nullptr);
    tap_square(3, 4);
    ASSERT_GE(scene.m_nSpecialIdx[0], 0);
    // En passant uses the first special slot, which holds a castling target when a king is
    // selected; the tint tells them apart.
    EXPECT_EQ(scene.m_pMovePoint[scene.m_nSpecialIdx[0]]->color(), (engine::Color3{255, 204, 0}));
    tap_square(2, 3);
    settle();

    EXPECT_FALSE(pVictim->is_visible());
    // A captured sprite is kept but hidden, and row -1 takes it off the board so that no square
    // lookup finds it.
    EXPECT_EQ(pVictim->m_cRow, -1);
    EXPECT_EQ(sprite_at(3, 3), nullptr);
    EXPECT_EQ(count_sound("snd/07_enpassant.ogg"), 1);
    EXPECT_EQ(count_sound("snd/13_addPiece.ogg"), 1);
    // A black pawn taken with player 1 white counts on label 0, the lower row.
    EXPECT_EQ(scene.m_pCatchedLabel[0]->string(), "1");
    EXPECT_EQ(scene.m_cGiboKind[4], 13);
    EXPECT_EQ(scene.m_cTurn, B);
}

TEST_F(TwoPlayerTest, PromotionThroughThePopupReplacesThePawnAndRecordsThePiece)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    // The a-pawn takes on b5 and a7, and black's h-pawn only passes the time. White is then ready
    // to take the knight on b8 and promote.
    play_all({{6, 0, 4, 0}, {1, 1, 3, 1}, {4, 0, 3, 1}, {1, 7, 2, 7}, {3, 1, 2, 1}, {2, 7, 3, 7}, {2, 1, 1, 0},
              {3, 7, 4, 7}});
    play({1, 0, 0, 1});
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PROMOTION);
    // The clock runs while the piece is chosen.
    EXPECT_FALSE(scene.m_bBusy);
    // The promoting ply is the ninth, but it enters the record only once the piece is chosen.
    EXPECT_EQ(scene.m_cGiboCount, 8);

    ASSERT_TRUE(tap_button(91));
    settle();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    const GimulSprite* pRook = sprite_at(0, 1);
    ASSERT_NE(pRook, nullptr);
    EXPECT_EQ(pRook->m_cType, 2);
    // For a promotion the kind entry holds the chosen piece's type, here 2 for the rook, in place
    // of the move kind 12.
    EXPECT_EQ(scene.m_cGiboKind[8], 2);
    EXPECT_EQ(scene.m_cGiboCount, 9);
    // The capture on b8 was counted before the promotion was announced.
    EXPECT_EQ(scene.m_pCatchedLabel[2]->string(), "1");
    EXPECT_EQ(scene.m_cTurn, B);
}

TEST_F(TwoPlayerTest, RepetitionDrawsAtTheTwelfthPly)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    // Both knights go out and back, so every fourth ply restores the starting position.
    const Move cycle[] = {{7, 6, 5, 5}, {0, 6, 2, 5}, {5, 5, 7, 6}, {2, 5, 0, 6}};
    for (int ply = 0; ply < 11; ++ply)
        play(cycle[ply % 4]);
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    // Ply index 11 continues the cycle, since 11 % 4 = 3, and completes its third round.
    play(cycle[3]);
    EXPECT_EQ(scene.m_cResult, RESULT_DRAW);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_TWO_RESULT);
}

TEST_F(TwoPlayerTest, RecordKeepsItsLast202PliesAndPlaysOnBeyondThem)
{
    struct Case {
        int countBefore;
        int countAfter;
    };
    // The first case fills the last free entry; the second starts with a full record, where the
    // move is played and the turn passes but nothing is written.
    for (const Case c : {Case{201, 202}, Case{202, 202}}) {
        SCOPED_TRACE(c.countBefore);
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
        // Distinct made-up plies, so that no repetition is seen in them.
        for (int i = 0; i < c.countBefore; ++i)
            scene.m_cGiboCol[i] = static_cast<std::int8_t>(i % 100);
        scene.m_cGiboCount = static_cast<std::uint8_t>(c.countBefore);
        play({6, 4, 4, 4});
        EXPECT_EQ(scene.m_cGiboCount, c.countAfter);
        EXPECT_EQ(scene.m_cTurn, B);
        EXPECT_NE(sprite_at(4, 4), nullptr);
        const bool bRecorded = c.countAfter > c.countBefore;
        // A recorded e4 gives 44 for the columns and 46 for the rows. With a full record the
        // filler stays: 201 % 100 = 1 for the columns and an untouched 0 for the rows.
        EXPECT_EQ(scene.m_cGiboCol[GIBO_MAX_PLIES - 1], bRecorded ? 4 * 10 + 4 : (GIBO_MAX_PLIES - 1) % 100);
        EXPECT_EQ(scene.m_cGiboRow[GIBO_MAX_PLIES - 1], bRecorded ? 4 * 10 + 6 : 0);
    }
}

TEST_F(TwoPlayerTest, BothSidesPlayOnTheSameUnturnedBoard)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, W);
    EXPECT_EQ(visible_piece_count(), 32);
    EXPECT_EQ(sprite_at(0, 4)->m_cType, 6);
    EXPECT_EQ(sprite_at(7, 4)->m_cType, 0);
    // Rows scanned from the top: black pieces fill the black array first.
    EXPECT_TRUE(scene.m_pBlackGimul[0]->isOnSquare(0, 0));
    EXPECT_TRUE(scene.m_pWhiteGimul[15]->isOnSquare(7, 7));
    // A touch on the board's top edge line is off the board.
    const float top = scene.m_fOriginY + 325 - scene.m_nBoardOffset + 720;
    // The board is 720 high, so a square is 90 and x + 45 is the middle of the first column. Only
    // the height puts this touch outside, which makes the upper limit exclusive.
    director().tap({scene.m_fOriginX + 45, top});
    EXPECT_EQ(scene.m_cSelectCol, GameScene::NO_SELECTION);
}

}  // namespace
}  // namespace game_testing
