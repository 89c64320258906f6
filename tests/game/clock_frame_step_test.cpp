// The per-frame step around the clock: the return to the foreground and the
// effects cut short on player 2's turns.
#include <algorithm>

#include "engine/services/audio.h"
#include "game_fixture.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

class FrameStepTest : public GameSceneTest {
protected:
    static int effect_stops()
    {
        const auto& calls = dynamic_cast<engine::RecordingAudio&>(engine::audio()).calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const engine::RecordingAudio::Call& call) {
            return call.method == "stop_all_effects";
        }));
    }
};

TEST_F(FrameStepTest, ForegroundReturnPausesAnOfflineGameWhileItsButtonsAreLive)
{
    for (const std::int8_t playType : {PLAY_TYPE_AI, PLAY_TYPE_TWO_PLAYERS}) {
        SCOPED_TRACE(static_cast<int>(playType));
        GameScene& scene = start(playType, COLOR_WHITE);
        // A move under way has the buttons disabled: nothing opens.
        tap_square(6, 4);
        tap_square(4, 4);
        ex_bCall = true;
        step_frames(1);
        EXPECT_FALSE(ex_bCall);
        EXPECT_EQ(BasePopup::getPopupCount(), 0);
        settle();
        // Against the computer the buttons are live again on player 1's turn.
        if (playType == PLAY_TYPE_AI)
            let_computer_move();
        ASSERT_TRUE(scene.m_pMenu->is_enabled());

        ex_bCall = true;
        step_frames(1);
        EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
        ex_bCall = true;
        step_frames(1);
        EXPECT_EQ(BasePopup::getPopupCount(), 1);
        BasePopup::clearPopupList();
    }
}

TEST_F(FrameStepTest, EffectsStopOnceOnPlayer2sTurnAfterItsFirstSecond)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    step_seconds(3.0f);
    EXPECT_EQ(effect_stops(), 0);
    play({6, 4, 4, 4});
    clear_records();
    step_seconds(0.9f);
    EXPECT_EQ(effect_stops(), 0);
    step_seconds(0.2f);
    EXPECT_EQ(effect_stops(), 1);
    EXPECT_TRUE(scene.m_bEffectStopped);
    step_seconds(3.0f);
    EXPECT_EQ(effect_stops(), 1);
    // The next turn of player 2 stops them again.
    play({1, 4, 3, 4});
    EXPECT_FALSE(scene.m_bEffectStopped);
    play({7, 6, 5, 5});
    step_seconds(1.2f);
    EXPECT_EQ(effect_stops(), 2);
}

}  // namespace
}  // namespace game_testing
