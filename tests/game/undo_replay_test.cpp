// Undo with undo items and the rewarded advert; replay of a stored record.
#include <algorithm>
#include <string>
#include <vector>

#include "bridge/host_setters.h"
#include "game_fixture.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

class UndoTest : public GameSceneTest {};

TEST_F(UndoTest, LastItemTakesTwoPliesBackAndLeavesTheAdvertBanner)
{
    ex_nUndoItem = 1;
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // Six plies, the fourth a capture: 1. e4 d5 2. exd5 a6 3. a3 b6.
    play_all({{6, 4, 4, 4}, {1, 3, 3, 3}, {4, 4, 3, 3}, {1, 0, 2, 0}, {6, 0, 5, 0}, {1, 1, 2, 1}});
    EXPECT_EQ(scene.m_pCatchedLabel[0]->string(), "1");
    EXPECT_TRUE(scene.m_pUndoNumLabel->is_visible());
    ASSERT_TRUE(tap_button(2));

    EXPECT_EQ(scene.m_cGiboCount, 4);
    EXPECT_EQ(ex_nUndoItem, 0);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
    EXPECT_FALSE(scene.m_pUndoNumLabel->is_visible());
    EXPECT_TRUE(scene.m_pUndoAdSprite->is_visible());
    EXPECT_FALSE(scene.m_pUndoBtn->is_enabled());
    EXPECT_EQ(scene.m_pUndoAdSprite->color(), engine::colors::kGrey);
    EXPECT_EQ(sprite_at(5, 0), nullptr);
    EXPECT_NE(sprite_at(6, 0), nullptr);
    // The capture is still counted; a second undo over it restores the pawn.
    EXPECT_EQ(scene.m_pCatchedLabel[0]->string(), "1");
    ex_nUndoItem = 1;
    scene.view_undo_btn();
    ASSERT_TRUE(tap_button(2));
    EXPECT_EQ(scene.m_cGiboCount, 2);
    EXPECT_EQ(scene.m_cCatchedNum[11], 0);
    EXPECT_NE(sprite_at(3, 3), nullptr);
    EXPECT_EQ(sprite_at(3, 3)->m_cType, 11);
}

// The rebuilt game promotes to the piece that was chosen, and taking the
// promotion itself back brings the pawn home to its square.
TEST_F(UndoTest, RebuiltPromotionKeepsTheChosenPieceAndUndoingItRestoresThePawn)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    play_all({{6, 0, 4, 0}, {1, 1, 3, 1}, {4, 0, 3, 1}, {1, 7, 2, 7}, {3, 1, 2, 1}, {2, 7, 3, 7}, {2, 1, 1, 0},
              {3, 7, 4, 7}});
    play({1, 0, 0, 1});
    ASSERT_TRUE(tap_button(91));
    settle();
    play_all({{0, 6, 2, 5}, {7, 6, 5, 5}});
    ASSERT_EQ(scene.m_cGiboCount, 11);

    ASSERT_TRUE(tap_button(2));
    EXPECT_EQ(scene.m_cGiboCount, 9);
    ASSERT_NE(sprite_at(0, 1), nullptr);
    EXPECT_EQ(sprite_at(0, 1)->m_cType, chess::kRook);
    EXPECT_EQ(scene.m_pChess->get_type(0, 1), chess::kRook);
    EXPECT_EQ(scene.m_cCatchedNum[chess::kBlack + chess::kKnight], 1);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    // The last move's square is kept for the mark, which stays hidden.
    EXPECT_FALSE(scene.m_pMoveMark->is_visible());
    EXPECT_EQ(scene.m_pMoveMark->position(), square_point(0, 1));

    ASSERT_TRUE(tap_button(2));
    EXPECT_EQ(scene.m_cGiboCount, 7);
    ASSERT_NE(sprite_at(1, 0), nullptr);
    EXPECT_EQ(sprite_at(1, 0)->m_cType, chess::kPawn);
    EXPECT_NE(sprite_at(0, 1), nullptr) << "the knight is back";
    EXPECT_EQ(scene.m_cCatchedNum[chess::kBlack + chess::kKnight], 0);
    EXPECT_EQ(scene.m_cCatchedNum[chess::kBlack + chess::kPawn], 2);
    EXPECT_EQ(scene.m_pCatchedLabel[0]->string(), "2");
    EXPECT_EQ(ex_nUndoItem, 1);
}

// Against the computer with its first move, the undo hands the board, the
// buttons and the back key to the player.
TEST_F(UndoTest, UndoAsBlackGivesThePlayerTheBackKey)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_BLACK);
    let_computer_move();
    play({6, 4, 4, 4});
    let_computer_move();
    ASSERT_EQ(scene.m_cGiboCount, 3);
    ASSERT_TRUE(tap_button(2));
    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_TRUE(scene.m_pTouchListener->is_enabled());
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    director().back_key();
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
}

TEST_F(UndoTest, NoItemAndAnAdvertReadyStartsTheAdvertThenTheGrantShowsTheCount)
{
    ex_nUndoItem = 0;
    ex_cRewardAdLoad = 1;
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    EXPECT_TRUE(scene.m_pUndoBtn->is_enabled());
    EXPECT_EQ(scene.m_pUndoAdSprite->image_path(), "game/ad_reward/ad_reward_en.webp");
    ASSERT_TRUE(tap_button(2));
    EXPECT_EQ(host_calls("doRewardAdOn").size(), 1u);
    EXPECT_EQ(ex_cRewardAdLoad, 0);
    EXPECT_FALSE(scene.m_pUndoBtn->is_enabled());

    setRewardAdUndo(3);
    ex_bCall = true;
    step_frames(1);
    EXPECT_TRUE(scene.m_pUndoNumLabel->is_visible());
    EXPECT_EQ(scene.m_pUndoNumLabel->string(), "3");
    // Coming back from the advert opens no pause popup.
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

// A count below zero (only a damaged save) shows the banner like zero, and
// its button refills through the advert instead of doing nothing.
TEST_F(UndoTest, NegativeItemCountRefillsThroughTheAdvertLikeZero)
{
    ex_nUndoItem = -2;
    ex_cRewardAdLoad = 1;
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    EXPECT_FALSE(scene.m_pUndoNumLabel->is_visible());
    EXPECT_TRUE(scene.m_pUndoAdSprite->is_visible());
    ASSERT_TRUE(tap_button(2));
    EXPECT_EQ(host_calls("doRewardAdOn").size(), 1u);
    EXPECT_EQ(ex_nUndoItem, -2);
    EXPECT_EQ(scene.m_cGiboCount, 0);
}

TEST_F(UndoTest, ItemsButFewerThanTwoPliesSpendNothing)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    play({6, 4, 4, 4});
    EXPECT_FALSE(scene.m_pUndoBtn->is_enabled());
    scene.cb_menubtn_touched(*scene.m_pUndoBtn);
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_EQ(scene.m_cGiboCount, 1);
}

TEST_F(UndoTest, RewardBannerFollowsTheLanguage)
{
    struct Case {
        std::int8_t language;
        const char* image;
    };
    for (const Case c : {Case{9, "game/ad_reward/ad_reward_zh_hans.webp"}, Case{16, "game/ad_reward/ad_reward_en.webp"},
                         Case{0, "game/ad_reward/ad_reward_ko.webp"}}) {
        SCOPED_TRACE(c.language);
        ex_cLanguage = c.language;
        EXPECT_EQ(start(PLAY_TYPE_AI, COLOR_WHITE).m_pUndoAdSprite->image_path(), c.image);
    }
}

// Records are written as the online screen writes them, then replayed.
class ReplayTest : public GameSceneTest {
protected:
    void write_record(std::initializer_list<std::pair<Move, int>> plies, bool bTimeOutAtEnd = false)
    {
        std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
        int count = 0;
        for (const auto& [move, kind] : plies) {
            ex_ucGibo[GIBO_COLUMN_OFFSET + count] = static_cast<std::uint8_t>(move.toCol * 10 + move.fromCol);
            ex_ucGibo[GIBO_ROW_OFFSET + count] = static_cast<std::uint8_t>(move.toRow * 10 + move.fromRow);
            ex_ucGibo[GIBO_KIND_OFFSET + count] = static_cast<std::uint8_t>(kind);
            ++count;
        }
        if (bTimeOutAtEnd) {
            ex_ucGibo[GIBO_COLUMN_OFFSET + count] = ex_ucGibo[GIBO_ROW_OFFSET + count] = GIBO_TIME_OUT_LOSE;
            ++count;
        }
        ex_ucGibo[GIBO_PLY_COUNT_BYTE] = static_cast<std::uint8_t>(count);
        ex_ucGibo[GIBO_COLOR_BYTE] = COLOR_WHITE;
        ex_ucGibo[GIBO_CLASS_BYTE] = 5;
    }

    static constexpr int MOVE = 12;
};

TEST_F(ReplayTest, AutomaticPlayStepsTwoSecondsAfterEachMoveAndControlsNavigate)
{
    write_record({{{6, 4, 4, 4}, MOVE}, {{1, 4, 3, 4}, MOVE}, {{7, 6, 5, 5}, MOVE}});
    GameScene& scene = start(PLAY_TYPE_REPLAY);
    EXPECT_EQ(scene.m_nBoardOffset, 0);
    EXPECT_EQ(scene.m_pTouchListener, nullptr);
    EXPECT_TRUE(scene.m_pGiboPauseBtn->is_visible());
    EXPECT_FALSE(scene.m_pGiboPlayBtn->is_visible());
    EXPECT_EQ(scene.m_pMyClass->image_path(), "game/ingame_class5.webp");
    step_seconds(1.9f);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    step_seconds(0.2f);
    EXPECT_EQ(scene.m_cGiboCount, 1);
    settle();
    step_seconds(2.1f);
    EXPECT_EQ(scene.m_cGiboCount, 2);
    settle();

    ASSERT_TRUE(tap_button(8));
    EXPECT_EQ(scene.m_cGiboCount, 3);
    EXPECT_NE(sprite_at(5, 5), nullptr);
    EXPECT_TRUE(scene.m_pGiboPlayBtn->is_visible());
    ASSERT_TRUE(tap_button(4));
    EXPECT_EQ(scene.m_cGiboCount, 2);
    EXPECT_NE(sprite_at(7, 6), nullptr);
    ASSERT_TRUE(tap_button(7));
    settle();
    EXPECT_EQ(scene.m_cGiboCount, 3);
    ASSERT_TRUE(tap_button(3));
    EXPECT_EQ(scene.m_cGiboCount, 0);
    EXPECT_NE(sprite_at(6, 4), nullptr);
    step_seconds(5.0f);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    ASSERT_TRUE(tap_button(5));
    step_seconds(2.1f);
    EXPECT_EQ(scene.m_cGiboCount, 1);
}

// Jumping rebuilds the position silently: no capture, text or sound on the way.
TEST_F(ReplayTest, ToTheEndShowsTheFinalPositionWithoutEffects)
{
    // 1. e4 d5 2. exd5 a6 3. Bb5+
    write_record({{{6, 4, 4, 4}, MOVE}, {{1, 3, 3, 3}, MOVE}, {{4, 4, 3, 3}, MOVE}, {{1, 0, 2, 0}, MOVE},
                  {{7, 5, 3, 1}, MOVE}});
    GameScene& scene = start(PLAY_TYPE_REPLAY);
    clear_records();
    ASSERT_TRUE(tap_button(8));
    EXPECT_EQ(sounds(), std::vector<std::string>{"snd/01_click.ogg"});
    EXPECT_EQ(GameScene::m_cSpineStatus, SPINE_IDLE);
    EXPECT_FALSE(scene.m_bBusy);
    EXPECT_EQ(scene.m_cGiboCount, 5);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_EQ(scene.m_pCatchedLabel[0]->string(), "1");
    ASSERT_NE(sprite_at(3, 1), nullptr);
    EXPECT_EQ(sprite_at(3, 1)->m_cType, chess::kBishop);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    // Automatic play has stopped at the end and stays stopped.
    EXPECT_TRUE(scene.m_pGiboPlayBtn->is_visible());
    step_seconds(3.0f);
    EXPECT_EQ(sounds().size(), 1u);
}

TEST_F(ReplayTest, RecordEndingOnATimeOutAnnouncesItAndKeepsTheResult)
{
    write_record({{{6, 4, 4, 4}, MOVE}, {{1, 4, 3, 4}, MOVE}}, true);
    GameScene& scene = start(PLAY_TYPE_REPLAY);
    ASSERT_TRUE(tap_button(8));
    EXPECT_EQ(scene.m_cGiboCount, 3);
    // One back from the end drops the time-out entry and the last real ply.
    ASSERT_TRUE(tap_button(4));
    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_NE(sprite_at(4, 4), nullptr);
    EXPECT_NE(sprite_at(1, 4), nullptr);
    ASSERT_TRUE(tap_button(5));
    step_seconds(2.1f);
    settle();
    step_seconds(2.1f);
    EXPECT_EQ(count_sound("snd/09_overTime.ogg"), 1);
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    settle();
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
}

// A record ending in a mate gives back the controls and the back key.
TEST_F(ReplayTest, ReplayEndingInMateCanBeLeftByTheBackKey)
{
    // 1. f3 e5 2. g4 Qh4#
    write_record({{{6, 5, 5, 5}, MOVE}, {{1, 4, 3, 4}, MOVE}, {{6, 6, 4, 6}, MOVE}, {{0, 3, 4, 7}, MOVE}});
    GameScene& scene = start(PLAY_TYPE_REPLAY);
    for (int ply = 0; ply < 4; ++ply) {
        ASSERT_TRUE(tap_button(7));
        settle();
    }
    EXPECT_EQ(scene.m_cResult, RESULT_LOSE);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    director().back_key();
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
}

TEST_F(ReplayTest, ReplayedPromotionUsesTheRecordedPiece)
{
    write_record({{{6, 0, 4, 0}, MOVE}, {{1, 1, 3, 1}, MOVE}, {{4, 0, 3, 1}, MOVE}, {{1, 7, 2, 7}, MOVE},
                  {{3, 1, 2, 1}, MOVE}, {{2, 7, 3, 7}, MOVE}, {{2, 1, 1, 0}, MOVE}, {{3, 7, 4, 7}, MOVE},
                  {{1, 0, 0, 1}, 4}});
    GameScene& scene = start(PLAY_TYPE_REPLAY);
    ASSERT_TRUE(tap_button(8));
    EXPECT_EQ(sprite_at(0, 1)->m_cType, 4);
    ASSERT_TRUE(tap_button(4));
    ASSERT_TRUE(tap_button(7));
    settle();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(scene.m_cGiboCount, 9);
    EXPECT_EQ(sprite_at(0, 1)->m_cType, 4);
}

// A promotion ply whose piece entry names no promotion piece (a move, en
// passant or castling kind) promotes to a queen on every way through the
// record: jumping to the end, one step and automatic play.
TEST_F(ReplayTest, ADamagedPromotionPieceIsAQueenOnEveryReplayPath)
{
    enum class Path { ToEnd, OneStep, AutoPlay };
    for (const int kind : {GIBO_KIND_MOVE, GIBO_KIND_EN_PASSANT, GIBO_KIND_CASTLING}) {
        for (const Path path : {Path::ToEnd, Path::OneStep, Path::AutoPlay}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", path " + std::to_string(static_cast<int>(path)));
            write_record({{{6, 0, 4, 0}, MOVE}, {{1, 1, 3, 1}, MOVE}, {{4, 0, 3, 1}, MOVE}, {{1, 7, 2, 7}, MOVE},
                          {{3, 1, 2, 1}, MOVE}, {{2, 7, 3, 7}, MOVE}, {{2, 1, 1, 0}, MOVE}, {{3, 7, 4, 7}, MOVE},
                          {{1, 0, 0, 1}, kind}});
            GameScene& scene = start(PLAY_TYPE_REPLAY);
            if (path == Path::ToEnd) {
                ASSERT_TRUE(tap_button(8));
            } else {
                ASSERT_TRUE(tap_button(8));
                ASSERT_TRUE(tap_button(4));
                ASSERT_TRUE(tap_button(path == Path::OneStep ? 7 : 5));
                step_seconds(path == Path::OneStep ? 0.1f : 2.1f);
                settle();
            }
            EXPECT_EQ(scene.m_cGiboCount, 9);
            const GimulSprite* pPiece = sprite_at(0, 1);
            ASSERT_NE(pPiece, nullptr);
            EXPECT_EQ(pPiece->m_cType, chess::kQueen);
            EXPECT_EQ(scene.m_pChess->get_type(0, 1), chess::kQueen);
        }
    }
}

// The rules would let black's pawn move first; the record is damaged there,
// and no way through it plays that ply (a step used to look for a white
// sprite on black's square and crash).
TEST_F(ReplayTest, APlyOfTheSideNotToMoveIsNeverPlayed)
{
    enum class Path { ToEnd, OneStep, AutoPlay };
    for (const Path path : {Path::ToEnd, Path::OneStep, Path::AutoPlay}) {
        SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
        write_record({{{1, 4, 3, 4}, MOVE}, {{6, 4, 4, 4}, MOVE}});
        GameScene& scene = start(PLAY_TYPE_REPLAY);
        ASSERT_TRUE(tap_button(path == Path::ToEnd ? 8 : 3));
        if (path == Path::OneStep) {
            ASSERT_TRUE(tap_button(7));
        }
        if (path == Path::AutoPlay) {
            ASSERT_TRUE(tap_button(5));
        }
        step_seconds(2.1f);
        settle();

        EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
        EXPECT_EQ(scene.m_pChess->get_color(1, 4), COLOR_BLACK);
        EXPECT_EQ(scene.m_pChess->get_color(6, 4), COLOR_WHITE);
        EXPECT_NE(sprite_at(1, 4), nullptr);
        EXPECT_EQ(visible_piece_count(), 32);
    }
}

TEST_F(ReplayTest, DamagedRecordPlaysUpToItsFirstUnusablePly)
{
    write_record({{{6, 4, 4, 4}, MOVE}, {{1, 4, 3, 4}, MOVE}});
    ex_ucGibo[GIBO_COLUMN_OFFSET + 1] = 99;
    ex_ucGibo[GIBO_PLY_COUNT_BYTE] = 250;
    ex_ucGibo[GIBO_COLOR_BYTE] = 3;
    GameScene& scene = start(PLAY_TYPE_REPLAY);
    EXPECT_EQ(scene.m_cGiboLength, 1);
    EXPECT_EQ(ex_cPlayer1, COLOR_WHITE);
    ASSERT_TRUE(tap_button(8));
    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_EQ(visible_piece_count(), 32);
}

}  // namespace
}  // namespace game_testing
