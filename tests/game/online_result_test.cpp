// The end of an online game: the online result popup over the game screen,
// its countdown, save and rematch, and a decided result that must stand
// when the game then ends another way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bridge/message_queue.h"
#include "engine/core/button.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite.h"
#include "game_fixture.h"
#include "ladder/multi_result_popup.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

// Brings online games to their end in two ways: finish_online sets m_cResult and calls result_proc
// directly, while the two mate helpers play real moves so that a test can step in while the result
// is being announced. The fixture then finds the MultiResultPopup in BasePopup's static list and
// reads its panel by image path and animation name. Bookings show in the shared win, loss and draw
// counters and in the class and result bytes of ex_cGameInfo, so loops that depend on them reset
// them. Time passes only as frames are stepped, the countdown included.
constexpr int MOVE = 'm';

class OnlineResultTest : public GameSceneTest {
protected:
    // Searches the whole list rather than the top entry, so the result popup is found even when a
    // notice lies over it. Null when there is none; callers assert on it before use.
    MultiResultPopup* result_popup() const
    {
        for (BasePopup* pPopup : BasePopup::m_pPopupList)
            if (auto* pResult = dynamic_cast<MultiResultPopup*>(pPopup))
                return pResult;
        return nullptr;
    }

    // The panel is taken to be the popup's second child, so a change in the order in which a popup
    // adds its children breaks the checks that read it.
    static const engine::Node& panel_of(const BasePopup& popup) { return *popup.children().at(1); }

    // Sprites on the panel showing `image`, buttons left out.
    static std::vector<const engine::Sprite*> sprites(const engine::Node& panel, const std::string& image)
    {
        std::vector<const engine::Sprite*> found;
        // Direct children alone are searched; a sprite nested deeper would not be counted.
        for (const auto& child : panel.children()) {
            const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
            if (pSprite && !dynamic_cast<const engine::Button*>(pSprite) && pSprite->image_path() == image)
                found.push_back(pSprite);
        }
        return found;
    }

    // The pointers are borrowed from the panel and go stale once a node is removed, so ask again
    // after stepping frames.
    static std::vector<const engine::SkeletonAnimation*> animations(const engine::Node& panel)
    {
        std::vector<const engine::SkeletonAnimation*> found;
        for (const auto& child : panel.children())
            if (const auto* pAnimation = dynamic_cast<const engine::SkeletonAnimation*>(child.get()))
                found.push_back(pAnimation);
        return found;
    }

    // Steps frames until `done` holds, at most `limit`; returns `done()`.
    bool step_until(const std::function<bool()>& done, int limit = 600)
    {
        // The condition is tested before the first step, so one that already holds costs no frame.
        // The default limit of 600 frames is ten seconds at 60 frames a second.
        for (int frame = 0; frame < limit && !done(); ++frame)
            step_frames(1);
        return done();
    }

    // An online game as white that ends with `result`, booked as the
    // continuation after the last move would.
    GameScene& finish_online(std::uint8_t result)
    {
        GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
        // No move is played and no announcement runs: the result is simply set and booked, which
        // puts the popup up without waiting.
        scene.m_cResult = result;
        scene.result_proc();
        return scene;
    }

    // White (player 1) is mated: f3 e5 g4, and the queen's mate arrives.
    GameScene& lose_by_fools_mate()
    {
        GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
        play({6, 5, 5, 5});
        // Squares in a message are as the receiver sees them, row 0 at the top: with white at the
        // bottom, 1, 4 to 3, 4 is e7 to e5.
        post_message({MOVE, 1, 4, 3, 4});
        step_frames(2);
        settle();
        play({6, 6, 4, 6});
        // The mating move is only queued. No frame is stepped here, so the caller can stop at the
        // moment the announcement starts.
        post_message({MOVE, 0, 3, 4, 7});
        return scene;
    }

    // White (player 1) mates: e4 e5 Bc4 Nc6 Qh5 Nf6, then Qxf7 is tapped.
    GameScene& win_by_scholars_mate()
    {
        GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
        // The two lists alternate, white first. 7, 5 to 4, 2 is the bishop from f1 to c4, and 0, 1
        // to 2, 2 the knight from b8 to c6.
        const Move mine[] = {{6, 4, 4, 4}, {7, 5, 4, 2}, {7, 3, 3, 7}};
        const std::vector<int> theirs[] = {{MOVE, 1, 4, 3, 4}, {MOVE, 0, 1, 2, 2}, {MOVE, 0, 6, 2, 5}};
        for (int ply = 0; ply < 3; ++ply) {
            play(mine[ply]);
            // The five values are narrowed to chars in a zero-filled buffer, because setCommonMsg
            // is given the full MESSAGE_SIZE and not the length of the move.
            char message[MESSAGE_SIZE] = {};
            std::copy(theirs[ply].begin(), theirs[ply].end(), message);
            setCommonMsg(message, MESSAGE_SIZE);
            step_frames(2);
            settle();
        }
        // Bare taps with no settling after them: the queen is still to land when the scene is
        // returned.
        tap_square(3, 7);
        tap_square(1, 5);
        return scene;
    }

    bool announcing(const GameScene& scene) const
    {
        // Both halves are needed. A plain check also plays its text but leaves m_cResult at
        // RESULT_NONE, so the spine status alone would not show that the game is over.
        return scene.m_cResult != RESULT_NONE && GameScene::m_cSpineStatus == SPINE_PLAYING;
    }
};

TEST_F(OnlineResultTest, ShowsTheResultTheClassBlockAndTheThreeButtons)
{
    struct Case {
        std::uint8_t result;
        const char* bar;
        const char* animation;
        float animationDrop;
    };
    // A win or loss on time looks the same as a plain one. The draw's animation is placed 130 down
    // from the panel's height instead of 100.
    const Case cases[] = {
        {RESULT_WIN, "popup/result/result_bar_win.webp", "result_win", 100},
        {RESULT_TIME_WIN, "popup/result/result_bar_win.webp", "result_win", 100},
        {RESULT_LOSE, "popup/result/result_bar_lose.webp", "result_lose", 100},
        {RESULT_TIME_LOSE, "popup/result/result_bar_lose.webp", "result_lose", 100},
        {RESULT_DRAW, "popup/result/result_bar_draw.webp", "result_draw", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("result " + std::to_string(c.result));
        // Each round books a result into these bytes, so they are put back first. Otherwise
        // results would pile up over the five rounds and the class and arrows expected below would
        // no longer follow from one result.
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 10;
        std::fill_n(ex_cGameInfo + GAME_INFO_RESULT_BYTE, GAME_INFO_RESULT_COUNT, 0);
        finish_online(c.result);
        MultiResultPopup* pPopup = result_popup();
        ASSERT_TRUE(pPopup);
        EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_RESULT);
        const engine::Node& panel = panel_of(*pPopup);
        const auto [w, h] = panel.content_size();

        const auto bars = sprites(panel, c.bar);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0]->position(), (engine::Vec2{w / 2, h - 40}));
        const auto players = animations(panel);
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players[0]->animation_name(), c.animation);
        EXPECT_TRUE(players[0]->is_looping());
        EXPECT_EQ(players[0]->position(), (engine::Vec2{w / 2, h - c.animationDrop}));

        // Class 10 after one result: Class 11 below, Class 9 above, one filled arrow.
        EXPECT_EQ(sprites(panel, "main/main_class10.webp").size(), 1u);
        ASSERT_EQ(sprites(panel, "main/main_class11.webp").size(), 1u);
        EXPECT_EQ(sprites(panel, "main/main_class11.webp")[0]->position(), (engine::Vec2{w / 2 - 209, h / 2 - 26}));
        EXPECT_EQ(sprites(panel, "main/main_class9.webp").size(), 1u);
        EXPECT_EQ(sprites(panel, "main/main_myclass_arrow_l.webp").size(), 3u);
        // A draw sets neither flag, so both the up and the down arrow must be absent for it.
        const bool bWin = c.result == RESULT_WIN || c.result == RESULT_TIME_WIN;
        const bool bLoss = c.result == RESULT_LOSE || c.result == RESULT_TIME_LOSE;
        EXPECT_EQ(sprites(panel, "main/main_myclass_up.webp").size(), bWin ? 1u : 0u);
        EXPECT_EQ(sprites(panel, "main/main_myclass_down.webp").size(), bLoss ? 1u : 0u);

        const engine::Button* pSave = pPopup->saveButton();
        const engine::Button* pRematch = pPopup->rematchButton();
        ASSERT_TRUE(pSave && pRematch);
        EXPECT_EQ(pSave->image_path(), "popup/result/en/result_bt_save.webp");
        EXPECT_EQ(pSave->position(), (engine::Vec2{w / 2 - 175, h / 2 - 280}));
        EXPECT_EQ(pRematch->image_path(), "popup/result/en/result_bt_rematch.webp");
        EXPECT_EQ(pRematch->position(), (engine::Vec2{w / 2 + 175, h / 2 - 280}));
        EXPECT_TRUE(pSave->is_enabled());
        // The popup picks the first free record slot when it opens; nothing has been saved in this
        // test, so that is slot 0.
        EXPECT_EQ(pPopup->giboSlot(), 0);

        // Closing the popup leads back to the menu, so the next round starts without a popup left
        // over.
        ASSERT_TRUE(tap_button(POPUP_TAG_CLOSE));
        step_seconds(0.2f);
        EXPECT_TRUE(on_menu());
    }
}

TEST_F(OnlineResultTest, APromotionToClassOneShowsItsPointsAndBothAnimationStages)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 2;
    // A slot holds 1 for a win and 2 for a loss, the newest first. The win booked next makes three
    // wins against one loss, which is enough to rise from Class 2.
    const std::int8_t slots[] = {1, 1, 2, 0, 0};
    std::copy(std::begin(slots), std::end(slots), ex_cGameInfo + GAME_INFO_RESULT_BYTE);
    GameScene& scene = finish_online(RESULT_WIN);
    EXPECT_TRUE(scene.m_bClassUp);
    MultiResultPopup* pPopup = result_popup();
    ASSERT_TRUE(pPopup);
    const engine::Node& panel = panel_of(*pPopup);
    const auto [w, h] = panel.content_size();
    EXPECT_EQ(sprites(panel, "main/main_class1.webp").size(), 1u);
    EXPECT_EQ(sprites(panel, "main/main_winningpoint.webp").size(), 3u);
    EXPECT_EQ(sprites(panel, "main/main_class2.webp").size(), 0u) << "Class 1 has no sides";

    // Looks the animation up by name on each call, because the panel also carries the result
    // animation and because the first stage's node is removed while frames are stepped. pFirst
    // must not be used after that.
    const auto upgrade = [&](const char* name) -> const engine::SkeletonAnimation* {
        for (const auto* pAnimation : animations(panel_of(*pPopup)))
            if (pAnimation->animation_name() == name)
                return pAnimation;
        return nullptr;
    };
    const engine::SkeletonAnimation* pFirst = upgrade("result_upgrade1");
    ASSERT_TRUE(pFirst);
    EXPECT_FALSE(pFirst->is_looping());
    EXPECT_EQ(pFirst->position(), (engine::Vec2{w / 2, h / 2 - 6}));
    // The second stage appears only after the first has played, hence the wait. The assertion also
    // guards the position check below, which dereferences the result.
    ASSERT_TRUE(step_until([&] { return upgrade("result_upgrade2") != nullptr; }));
    EXPECT_EQ(upgrade("result_upgrade1"), nullptr) << "the first stage removed itself";
    EXPECT_EQ(upgrade("result_upgrade2")->position(), (engine::Vec2{w / 2, h / 2 - 6}));
}

TEST_F(OnlineResultTest, SaveKeepsTheGameOnceAndTheCountdownStillEndsThePopup)
{
    // Marks slots 0 to 2 as used, so the popup has to offer slot 3.
    for (int slot = 0; slot < 3; ++slot)
        giboNameWrite(slot);
    GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    play({6, 4, 4, 4});
    scene.m_cResult = RESULT_WIN;
    scene.result_proc();
    MultiResultPopup* pPopup = result_popup();
    ASSERT_TRUE(pPopup);
    EXPECT_EQ(pPopup->giboSlot(), 3);

    ASSERT_TRUE(tap_button(MultiResultPopup::SAVE_TAG));
    ASSERT_TRUE(giboRead(3));
    EXPECT_EQ(ex_ucGibo[GIBO_PLY_COUNT_BYTE], 1);
    EXPECT_FALSE(pPopup->saveButton()->is_enabled());
    EXPECT_EQ(host_calls("dofirstGibo").size(), 1u);
    // The tap on the grey button still reports true, so its return value proves nothing; the
    // untouched slot 4 does.
    ASSERT_TRUE(tap_button(MultiResultPopup::SAVE_TAG));
    EXPECT_FALSE(isGiboSlotUsed(4)) << "saved once";

    // The countdown lasts about ten seconds: the popup is still up after 9.5 and gone by 10.2, so
    // saving neither stops nor restarts it.
    step_seconds(9.5f);
    EXPECT_FALSE(on_menu());
    step_seconds(0.7f);
    EXPECT_TRUE(on_menu()) << "the countdown gave up";
}

TEST_F(OnlineResultTest, WithEveryRecordSlotUsedSaveIsGreyFromTheStart)
{
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot)
        giboNameWrite(slot);
    finish_online(RESULT_LOSE);
    MultiResultPopup* pPopup = result_popup();
    ASSERT_TRUE(pPopup);
    // With no free slot the popup holds NO_GIBO_SLOT instead of an index. This disables saving
    // alone; a rematch needs no slot.
    EXPECT_EQ(pPopup->giboSlot(), MultiResultPopup::NO_GIBO_SLOT);
    EXPECT_FALSE(pPopup->saveButton()->is_enabled());
    EXPECT_TRUE(pPopup->rematchButton()->is_enabled());
}

TEST_F(OnlineResultTest, TheOpponentLeavingGreysRematchAndPausesTheCountdownUnderItsNotice)
{
    finish_online(RESULT_WIN);
    MultiResultPopup* pPopup = result_popup();
    ASSERT_TRUE(pPopup);
    // Uses up four of the countdown's ten seconds before the opponent leaves.
    step_seconds(4);
    post_message({'o'});
    step_frames(1);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_OPP_LEAVE);
    EXPECT_FALSE(pPopup->rematchButton()->is_enabled());
    EXPECT_EQ(ex_nPlayer1Win, 1) << "the game was booked once, by its result";

    // Twelve seconds are more than the whole countdown, so a countdown that kept running under the
    // notice would reach the menu here.
    step_seconds(12);
    EXPECT_FALSE(on_menu()) << "paused under the notice";
    ASSERT_TRUE(tap_button(POPUP_TAG_CLOSE));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_RESULT);
    // The tap may report true on the grey button, so the check fails only if a rematch was really
    // asked for.
    EXPECT_FALSE(tap_button(MultiResultPopup::REMATCH_TAG) && m_Session.nRematches > 0);
    // The countdown resumes where it stopped: 4 + 5 seconds is still short of ten, and the next
    // 1.5 pass it. Had it started over, the popup would outlast both steps.
    step_seconds(5);
    EXPECT_FALSE(on_menu());
    step_seconds(1.5f);
    EXPECT_TRUE(on_menu());
}

TEST_F(OnlineResultTest, RematchStopsTheCountdownAndAsksTheOpponent)
{
    finish_online(RESULT_DRAW);
    ASSERT_TRUE(tap_button(MultiResultPopup::REMATCH_TAG));
    EXPECT_EQ(m_Session.nRematches, 1);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    // Longer than the countdown, which would have led to the menu had it survived the closing of
    // the popup.
    step_seconds(11);
    EXPECT_FALSE(on_menu()) << "waiting for the opponent's answer";
}

// The opponent leaves, or the connection fails, while the player's own loss
// is still being announced: the loss is booked, never a win.
TEST_F(OnlineResultTest, ALossBeingAnnouncedStandsWhenTheGameEndsAnotherWay)
{
    for (const int message : {'o', 'e'}) {
        SCOPED_TRACE(std::string(1, static_cast<char>(message)));
        // Both rounds share these counters, so the first round's loss must not be counted in the
        // second.
        ex_nPlayer1Win = ex_nPlayer1Lose = 0;
        GameScene& scene = lose_by_fools_mate();
        ASSERT_TRUE(step_until([&] { return announcing(scene); }));
        EXPECT_EQ(scene.m_cResult, RESULT_LOSE);
        // Without a decided result an 'o' books a win and an 'e' books nothing. Here m_cResult is
        // already RESULT_LOSE, and that is what must be booked once the text has ended.
        post_message({message});
        step_frames(1);
        settle();
        step_frames(5);
        EXPECT_EQ(ex_nPlayer1Lose, 1);
        EXPECT_EQ(ex_nPlayer1Win, 0);
        ASSERT_TRUE(result_popup()) << "the result popup lies under the notice";
        EXPECT_FALSE(result_popup()->rematchButton()->is_enabled());
        EXPECT_EQ(BasePopup::getTopPopupType(),
                  message == 'o' ? POPUP_KIND_MULTI_OPP_LEAVE : POPUP_KIND_MULTI_ERROR);
        EXPECT_EQ(BasePopup::getPopupCount(), 2);
        // The first tap closes the notice on top, the second the result popup beneath it.
        ASSERT_TRUE(tap_button(POPUP_TAG_CLOSE));
        ASSERT_TRUE(tap_button(POPUP_TAG_CLOSE));
        step_seconds(0.2f);
        EXPECT_TRUE(on_menu());
    }
}

// Back from the background while the player's own win is announced: the win
// is booked, never a loss.
TEST_F(OnlineResultTest, AWinBeingAnnouncedStandsWhenThePlayerComesBackFromTheBackground)
{
    GameScene& scene = win_by_scholars_mate();
    ASSERT_TRUE(step_until([&] { return announcing(scene); }));
    EXPECT_EQ(scene.m_cResult, RESULT_WIN);
    // Signals the return to the foreground, which books a loss in a game that is still undecided.
    ex_bCall = true;
    step_frames(1);
    settle();
    EXPECT_EQ(ex_nPlayer1Win, 1);
    EXPECT_EQ(ex_nPlayer1Lose, 0);
    EXPECT_EQ(host_calls("doLoseSavedData").size(), 0u);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_RESULT);
    // More frames give a late second booking time to show, and the sum catches one of whichever
    // kind.
    step_frames(10);
    EXPECT_EQ(ex_nPlayer1Win + ex_nPlayer1Lose + ex_nPlayer1Draw, 1) << "booked once";
}

}  // namespace
}  // namespace game_testing
