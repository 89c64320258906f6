// The move clock, its bar and the time-out of each play type; the text
// animation's watchdog.
#include "bridge/message_queue.h"
#include "chess/fen.h"
#include "game_fixture.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

// Clock times here come from stepped frames, 60 to the second, or are written straight into
// m_fMoveTime, so a 30-second turn passes without waiting in real time.
class ClockTest : public GameSceneTest {};

TEST_F(ClockTest, BarTurnsRedFromTwentySecondsAndWarnsEveryFortyFrames)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // 19.9 seconds become 1194 frames, just under the 1200 that make twenty seconds; the eight
    // frames below carry the clock across that mark.
    step_seconds(19.9f);
    EXPECT_FALSE(scene.m_bTimeWarn);
    EXPECT_EQ(scene.m_pMyTimeGauge->image_path(), "game/ingame_timegage_green.webp");
    EXPECT_EQ(count_sound("snd/17_timer.ogg"), 0);
    step_frames(8);
    EXPECT_TRUE(scene.m_bTimeWarn);
    EXPECT_EQ(scene.m_pMyTimeGauge->image_path(), "game/ingame_timegage_red.webp");
    EXPECT_EQ(count_sound("snd/17_timer.ogg"), 1);
    // The bar shows the time left: about a third of 720 units.
    EXPECT_NEAR(scene.m_pMyTimeGauge->texture_rect().size.width, 720 * (30 - scene.m_fMoveTime) / 30, 0.5f);
    // The steps match the warning's period, so each block of forty frames must add exactly one
    // sound wherever in the period it starts.
    step_frames(40);
    EXPECT_EQ(count_sound("snd/17_timer.ogg"), 2);
    step_frames(40);
    EXPECT_EQ(count_sound("snd/17_timer.ogg"), 3);
    // The opponent's bar is untouched.
    EXPECT_EQ(scene.m_pOppTimeGauge->image_path(), "game/ingame_timegage_green.webp");
}

TEST_F(ClockTest, RedBarBlinksOffForNineteenOfEveryFortyFrames)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // Stepping singly stops at the very frame that raises the warning. The forty frames counted
    // next are one whole blink cycle, so the sum does not depend on the phase.
    while (!scene.m_bTimeWarn)
        step_frames(1);
    int hidden = 0;
    for (int frame = 0; frame < 40; ++frame) {
        step_frames(1);
        hidden += scene.m_pMyTimeGauge->is_visible() ? 0 : 1;
    }
    EXPECT_EQ(hidden, 19);
}

// The expected result is seen from player 1's side: when player 2 runs out in a two-player game,
// the outcome is RESULT_TIME_WIN.
struct TimeOutCase {
    const char* name;
    std::int8_t playType;
    std::int8_t player1;
    bool bOpponentToMove;  // make one move first, so the top side's clock runs
    std::uint8_t expected;
};

TEST_F(ClockTest, TimeOutResultDependsOnPlayTypeAndSide)
{
    const TimeOutCase cases[] = {
        {"two players, player 1 runs out", PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE, false, RESULT_TIME_LOSE},
        {"two players, player 2 runs out", PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE, true, RESULT_TIME_WIN},
        {"computer, player 1 runs out", PLAY_TYPE_AI, COLOR_WHITE, false, RESULT_TIME_LOSE},
        {"online, player 1 runs out", PLAY_TYPE_ONLINE, COLOR_WHITE, false, RESULT_TIME_LOSE},
    };
    for (const TimeOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so sounds and sent moves of the previous case must go
        // first, or the exact counts below would include them.
        clear_records();
        GameScene& scene = start(c.playType, c.player1);
        if (c.bOpponentToMove)
            play({6, 4, 4, 4});
        // 1806 frames, a little past the 1800 of a full turn. In the player 2 case the clock under
        // test starts only once the opening move has passed the turn.
        step_seconds(30.1f);
        EXPECT_EQ(scene.m_cResult, c.expected);
        EXPECT_EQ(count_sound("snd/09_overTime.ogg"), 1);
        EXPECT_FALSE(scene.m_pKeyListener->is_enabled());
        // The result, the sound and the disabled key listener are checked right after the
        // time-out; the popup or the online report gets two more seconds to appear.
        step_seconds(2.0f);
        // Online, the time-out travels as a move whose fields hold GIBO_TIME_OUT_LOSE. The same
        // marker goes into the game record, which is why m_cGiboCount is 1 although no piece has
        // moved.
        if (c.playType == PLAY_TYPE_ONLINE) {
            ASSERT_EQ(m_Session.vMoves.size(), 1u);
            EXPECT_EQ(m_Session.vMoves[0].fromRow, GIBO_TIME_OUT_LOSE);
            EXPECT_EQ(m_Session.vMoves[0].toCol, GIBO_TIME_OUT_LOSE);
            EXPECT_EQ(scene.m_cGiboCol[0], GIBO_TIME_OUT_LOSE);
            EXPECT_EQ(scene.m_cGiboCount, 1);
        } else {
            EXPECT_EQ(BasePopup::getTopPopupType(),
                      c.playType == PLAY_TYPE_AI ? POPUP_KIND_AI_RESULT : POPUP_KIND_TWO_RESULT);
        }
    }
}

// The computer's and the online opponent's clocks are never judged here:
// the computer always moves, the opponent's device reports its own time-out.
TEST_F(ClockTest, OpponentClocksAreHeldJustShortOfTheEnd)
{
    for (const std::int8_t playType : {PLAY_TYPE_ONLINE, PLAY_TYPE_AI}) {
        SCOPED_TRACE(playType);
        GameScene& scene = start(playType, COLOR_BLACK);
        // White, player 2, is to move; the computer is kept from moving.
        scene.m_cAiState.store(AI_STATE_IDLE);
        // Ten seconds more than a turn allows, so a clock that was not held would have produced a
        // result.
        step_seconds(40.0f);
        EXPECT_EQ(scene.m_cResult, RESULT_NONE);
        // The held clock may lie anywhere from HELD_OPPONENT_SECONDS up to, but not including,
        // MOVE_SECONDS. The warning stays on meanwhile.
        EXPECT_GE(scene.m_fMoveTime, HELD_OPPONENT_SECONDS);
        EXPECT_LT(scene.m_fMoveTime, MOVE_SECONDS);
        EXPECT_TRUE(scene.m_bTimeWarn);
    }
}

TEST_F(ClockTest, ClockStandsStillWhileAPopupOtherThanPromotionIsOpen)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    step_seconds(5.0f);
    director().back_key();
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    const float before = scene.m_fMoveTime;
    step_seconds(10.0f);
    EXPECT_FLOAT_EQ(scene.m_fMoveTime, before);
    director().back_key();
    step_seconds(1.0f);
    // With about five seconds used before the pause, one more second exceeds the old value only if
    // the clock resumes from it; a restart from zero would reach about one.
    EXPECT_GT(scene.m_fMoveTime, before);
}

TEST_F(ClockTest, PromotionPopupGivesTenSecondsBack)
{
    struct Case {
        float used;
        float expected;
    };
    // The first case shows the lower bound: 7 - 10 would be negative, so the used time stops at 0.
    // The second is the plain subtraction, 25 - 10 = 15.
    for (const Case c : {Case{7.0f, 0.0f}, Case{25.0f, 15.0f}}) {
        SCOPED_TRACE(c.used);
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
        scene.m_fMoveTime = c.used;
        scene.create_popup(POPUP_KIND_PROMOTION);
        EXPECT_FLOAT_EQ(scene.m_fMoveTime, c.expected);
        // Unlike the pause popup, this one leaves the game not busy, so the clock goes on running
        // beneath it.
        EXPECT_FALSE(scene.m_bBusy);
        // No frame is stepped after the popup opens, so create_popup itself must have resized the
        // bar: 720 units for 0 seconds used, 360 for 15.
        EXPECT_NEAR(scene.m_pMyTimeGauge->texture_rect().size.width, (30 - c.expected) / 30 * 720, 0.01f);
        BasePopup::clearPopupList();
    }
}

// The clock runs while the piece is chosen; the announcement that follows the
// choice is the move's own, as after any move: it costs the chooser nothing,
// and the board stays shut until the turn changes.
TEST_F(ClockTest, AChoiceMadeInTimeIsNotLostInTheCheckItAnnounces)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // The pawn stands on row 1, column 1, one step from promotion. On row 0 nothing stands between
    // column 1 and the black king on column 4, so a piece that attacks along the row gives check
    // at once.
    ASSERT_TRUE(chess::set_fen(*scene.m_pChess, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", COLOR_WHITE).m_bOk);
    // The position was set in the chess object alone; the sprites have to be redrawn from it
    // before the board is tapped.
    scene.draw_gimul();
    play({1, 1, 0, 1});
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PROMOTION);
    // Leaves 0.7 seconds, so an announcement longer than that would end in a time-out if the clock
    // ran through it.
    scene.m_fMoveTime = 29.3f;
    ASSERT_TRUE(tap_button(90));
    ASSERT_EQ(GameScene::m_cSpineStatus, SPINE_PLAYING);
    EXPECT_TRUE(scene.m_bBusy);
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled());
    EXPECT_FALSE(scene.m_pMenu->is_enabled());

    settle();
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    EXPECT_EQ(count_sound("snd/03_check.ogg"), 1);
    EXPECT_EQ(count_sound("snd/09_overTime.ogg"), 0);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_TRUE(scene.m_pTouchListener->is_enabled());
}

TEST_F(ClockTest, WatchdogContinuesATextAnimationThatNeverEnds)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // Set by hand, as no real move precedes the animation; the last check then shows that the
    // continuation clears it.
    scene.m_bBusy = true;
    scene.spine_animation("no_such_animation");
    // The two steps bracket the watchdog: still playing after 144 frames, continued by frame 156,
    // that is between 2.4 and 2.6 seconds.
    step_seconds(2.4f);
    EXPECT_EQ(GameScene::m_cSpineStatus, SPINE_PLAYING);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
    step_seconds(0.2f);
    // The continuation has passed the move.
    EXPECT_EQ(GameScene::m_cSpineStatus, SPINE_IDLE);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_FALSE(scene.m_bBusy);
}

// A continuation passes the turn, so a second one would hand it back to white. Black to move after
// both waits shows that it ran once.
TEST_F(ClockTest, AnnouncementContinuesOnlyOnceEvenWhenItEndsAfterTheWatchdog)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    scene.spine_animation("text_check");
    step_seconds(3.0f);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    step_seconds(3.0f);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
}

}  // namespace
}  // namespace game_testing
