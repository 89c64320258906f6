// Results and their bookkeeping, the popups' buttons, the back key and
// leaving the screen.
#include <string>

#include "game_fixture.h"
#include "screens/framework/base_popup.h"
#include "state/shared_state.h"

namespace game_testing {
namespace {

class ResultTest : public GameSceneTest {
protected:
    // Ends the running game with `result` as the continuation would.
    void finish(GameScene& scene, std::uint8_t result)
    {
        scene.m_cResult = result;
        scene.result_proc();
    }
};

TEST_F(ResultTest, ComputerWinScoresByLevelAndEveryGameCounts)
{
    struct Case {
        std::int8_t level;
        std::uint8_t result;
        int score;
    };
    const Case cases[] = {{0, RESULT_WIN, 1}, {1, RESULT_TIME_WIN, 3}, {2, RESULT_WIN, 6}, {3, RESULT_WIN, 10},
                          {4, RESULT_WIN, 15}, {3, RESULT_LOSE, 0}, {3, RESULT_DRAW, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " / " + std::to_string(c.result));
        clear_records();
        ex_nAIScore = 0;
        ex_cLocalGame = 40;
        ex_cAiLevel = c.level;
        GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
        finish(scene, c.result);
        EXPECT_EQ(ex_nAIScore, c.score);
        EXPECT_EQ(ex_cLocalGame, 41);
        EXPECT_EQ(host_calls("doAiSavedData").size(), c.score > 0 ? 1u : 0u);
        EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_AI_RESULT);
        EXPECT_EQ(count_sound("snd/14_resultPopUp.ogg"), 1);
        EXPECT_EQ(count_sound("snd/02_popUp.ogg"), 0);
    }
}

TEST_F(ResultTest, LocalGameCounterStopsAtAHundred)
{
    ex_cLocalGame = 100;
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    finish(scene, RESULT_LOSE);
    EXPECT_EQ(ex_cLocalGame, 100);
}

TEST_F(ResultTest, AnalyticsEventAtTheFifthGameButNotTheFourth)
{
    ex_nPlayer1Win = 2;
    ex_cLocalGame = 1;
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    finish(scene, RESULT_LOSE);
    EXPECT_TRUE(host_calls("doFirebaseAnalytics").empty());
    BasePopup::clearPopupList();
    finish(scene, RESULT_LOSE);
    const auto sent = host_calls("doFirebaseAnalytics");
    ASSERT_EQ(sent.size(), 1u);
    const std::string text = std::get<std::string>(sent[0].args.at(0));
    EXPECT_EQ(text.rfind("Play5,Timestamp,", 0), 0u) << text;
    EXPECT_EQ(text.size(), std::string("Play5,Timestamp,2024-03-05 14:07:09").size());
}

TEST_F(ResultTest, ResultPopupButtonsRematchOrLeave)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_BLACK);
    finish(scene, RESULT_WIN);
    ASSERT_TRUE(tap_button(94));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    // The computer plays white, so it is armed for the new game.
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_WAITING);
    finish(scene, RESULT_LOSE);
    ASSERT_TRUE(tap_button(1));
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
}

TEST_F(ResultTest, RetryAsksFirstThenRestartsOrGoesBack)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    play({6, 4, 4, 4});
    ASSERT_TRUE(tap_button(0));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    EXPECT_EQ(host_calls("doMiddleAdOn").size(), 1u);
    ASSERT_TRUE(tap_button(89));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GAME_RETRY);
    // No closes only the question.
    ASSERT_TRUE(tap_button(1));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    EXPECT_EQ(scene.m_cGiboCount, 1);
    ASSERT_TRUE(tap_button(89));
    ASSERT_TRUE(tap_button(0));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    EXPECT_NE(sprite_at(6, 4), nullptr);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    EXPECT_FALSE(scene.m_bBusy);
}

TEST_F(ResultTest, MainAsksFirstThenLeaves)
{
    start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    ASSERT_TRUE(tap_button(0));
    ASSERT_TRUE(tap_button(88));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GAME_EXIT);
    ASSERT_TRUE(tap_button(0));
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
}

TEST_F(ResultTest, BackKeyInEveryPopupState)
{
    struct Case {
        const char* name;
        std::int8_t playType;
        std::vector<int> popups;  // opened in this order
        int popupsAfter;          // -1: the screen is left
    };
    const Case cases[] = {
        {"no popup, computer", PLAY_TYPE_AI, {}, 1},
        {"no popup, replay", PLAY_TYPE_REPLAY, {}, -1},
        {"no popup, online", PLAY_TYPE_ONLINE, {}, 0},
        {"pause", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_PAUSE}, 0},
        {"forfeit over pause", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_PAUSE, POPUP_KIND_GAME_EXIT}, 1},
        {"restart over pause", PLAY_TYPE_AI, {POPUP_KIND_PAUSE, POPUP_KIND_GAME_RETRY}, 1},
        {"promotion", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_PROMOTION}, 1},
        {"computer result", PLAY_TYPE_AI, {POPUP_KIND_AI_RESULT}, -1},
        {"two-player result", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_TWO_RESULT}, -1},
        {"opponent left alone", PLAY_TYPE_ONLINE, {POPUP_KIND_MULTI_OPP_LEAVE}, -1},
        {"error over another", PLAY_TYPE_ONLINE, {POPUP_KIND_PROMOTION, POPUP_KIND_MULTI_ERROR}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene& scene = start(c.playType, COLOR_WHITE);
        for (const int kind : c.popups)
            scene.create_popup(kind);
        director().back_key();
        step_seconds(0.2f);
        if (c.popupsAfter < 0) {
            EXPECT_TRUE(on_menu());
            continue;
        }
        ASSERT_FALSE(on_menu());
        EXPECT_EQ(BasePopup::getPopupCount(), c.popupsAfter);
        BasePopup::clearPopupList();
    }
}

TEST_F(ResultTest, BackKeyIsIgnoredWhileATextAnimationPlays)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    scene.spine_animation("text_check");
    director().back_key();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

TEST_F(ResultTest, LeavingCountsReviewsThenShowsFullAdverts)
{
    struct Case {
        std::int8_t counter;
        bool bReplace;
        bool bAdvert;
        float delay;
    };
    const Case cases[] = {{0, true, false, 0.1f}, {1, true, false, 0.1f}, {2, false, false, 0.1f},
                          {3, false, true, 0.3f}, {10, false, true, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        clear_records();
        ex_cInfo[INFO_REVIEW_BYTE] = c.counter;
        GameScene::m_bReplaceGameScene = false;
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
        scene.pre_replaceScene();
        EXPECT_EQ(GameScene::m_bReplaceGameScene, c.bReplace);
        EXPECT_EQ(ex_cInfo[INFO_REVIEW_BYTE], c.bReplace ? c.counter + 1 : c.counter);
        EXPECT_EQ(host_calls("doFullAdOn").size(), c.bAdvert ? 1u : 0u);
        EXPECT_EQ(host_calls("doAllAdOff").size(), 1u);
        step_seconds(c.delay - 0.05f);
        EXPECT_FALSE(on_menu());
        step_seconds(0.1f);
        EXPECT_TRUE(on_menu());
    }
}

}  // namespace
}  // namespace game_testing
