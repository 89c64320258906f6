/*
 * Walks the side-and-level choice screen with simulated taps and checks what the player would see,
 * hear and carry into the game. The tests reach the screen through the main menu with openSelect,
 * so the shared ex_ globals have already passed through the menu when a test begins. A tap on a
 * choice shows up twice, in those globals and in the position of one of the two cursors, and the
 * tests compare both. Where a tap or the back key leaves the screen, a director frame is stepped
 * before the running screen's name is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/skeleton.h"
#include "engine/render/view.h"

#include "menu_screen_fixture.h"

namespace {

constexpr const char* CLICK = "snd/01_click.ogg";

class SelectSceneTest : public menu_test::MenuScreenTest {
protected:
    // From the menu's one-player button, as the player gets here.
    SelectScene& openSelect()
    {
        // The frame is stepped between the tap and the lookup, so that layerOf finds the screen
        // the tap led to and not the menu.
        startMenu();
        tapScreenButton(MenuScene::TAG_ONE_PLAYER);
        m_Director.step_frame();
        return layerOf<SelectScene>();
    }
};

TEST_F(SelectSceneTest, StartingAtOncePlaysWhiteAgainstLevelOne)
{
    // Planting level 3 first makes the final check for 0 meaningful: the level has to be reset on
    // the way through this screen, not merely happen to be 0.
    ex_cAiLevel = 3;
    SelectScene& scene = openSelect();
    EXPECT_EQ(hostCalls("doBannerAdOn"), 1u);
    EXPECT_EQ(scene.color_cursor()->animation_name(), "set_cursor_large");
    EXPECT_EQ(scene.level_cursor()->animation_name(), "set_cursor_small");
    EXPECT_EQ(scene.color_cursor()->position(), (engine::Vec2{184, 745}));
    EXPECT_EQ(scene.level_cursor()->position(), (engine::Vec2{72, 310}));

    tapScreenButton(SelectScene::TAG_START);
    m_Director.step_frame();
    EXPECT_EQ(runningScreen(), GAME_STAND_IN);
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_AI);
    EXPECT_EQ(ex_cPlayer1, COLOR_WHITE);
    EXPECT_EQ(ex_cPlayer2, COLOR_BLACK);
    EXPECT_EQ(ex_cAiLevel, 0);
}

TEST_F(SelectSceneTest, PlacesItsPicturesAndButtonsByTheLayout)
{
    // One expected picture or button. The tag decides where it is looked up: among the menu's
    // buttons, or among the scene's own children by image path.
    struct Placed {
        int tag;  // -1 for a picture of the screen itself
        const char* image;
        engine::Vec2 position;
        engine::Vec2 anchor;
        int zOrder;
    };
    const engine::Vec2 centre{0.5f, 0.5f};
    const engine::Vec2 topCentre{0.5f, 1};
    // Positions go with their anchors. White hangs from its left edge at 32 and black from its
    // right edge at 688, both 328 from the middle at 360. The level buttons stand 144 apart: 72,
    // 216, 360, 504, 648.
    const Placed cases[] = {
        {-1, "common/main_bg.webp", {360, 640}, centre, 0},
        {-1, "common/main_top.webp", {360, 1150}, topCentre, 1},
        {-1, "select/set_banner.webp", {360, 1280}, topCentre, 1},
        {-1, "select/set_title_piece.webp", {360, 960}, centre, 1},
        {-1, "select/set_title_ai.webp", {360, 460}, centre, 1},
        {SelectScene::TAG_BACK, "select/set_bt_back.webp", {30, 1114}, {0, 0.5f}, 0},
        {SelectScene::TAG_WHITE, "select/set_bt_piece_w.webp", {32, 880}, {0, 1}, 0},
        {SelectScene::TAG_BLACK, "select/set_bt_piece_b.webp", {688, 880}, {1, 1}, 0},
        {3, "select/set_bt_ai1.webp", {72, 380}, topCentre, 0},
        {4, "select/set_bt_ai2.webp", {216, 380}, topCentre, 0},
        {5, "select/set_bt_ai3.webp", {360, 380}, topCentre, 0},
        {6, "select/set_bt_ai4.webp", {504, 380}, topCentre, 0},
        {7, "select/set_bt_ai5.webp", {648, 380}, topCentre, 0},
    };
    SelectScene& scene = openSelect();
    // Nine is back, two colours, five levels and start: 1 + 2 + 5 + 1. The start button is not in
    // the table because its picture depends on the language, which has its own test below.
    ASSERT_EQ(scene.menu()->children().size(), 9u);
    EXPECT_EQ(scene.menu()->z_order(), 2);
    EXPECT_EQ(scene.color_cursor()->z_order(), 3);
    EXPECT_EQ(scene.level_cursor()->z_order(), 3);
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.image);
        const engine::Sprite* pFound = nullptr;
        if (c.tag >= 0) {
            pFound = buttonWithTag(*scene.menu(), c.tag);
        } else {
            // Pictures carry no tag here, so the image path identifies them. The cast yields null
            // for children that are not sprites, which skips them.
            for (const auto& child : scene.children()) {
                const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
                if (pSprite && pSprite->image_path() == c.image)
                    pFound = pSprite;
            }
        }
        // This has to be an ASSERT, because the checks after it dereference the pointer.
        ASSERT_NE(pFound, nullptr);
        EXPECT_EQ(pFound->image_path(), c.image);
        EXPECT_EQ(pFound->position(), c.position);
        EXPECT_EQ(pFound->anchor_point(), c.anchor);
        EXPECT_EQ(pFound->z_order(), c.zOrder);
    }
}

TEST_F(SelectSceneTest, TheCursorsFollowTheLastChoice)
{
    // Expected state after one tap. A row spells out the side, the level and both cursors, so a
    // tap that disturbs the choice it should leave alone fails too.
    struct Step {
        int tag;
        std::int8_t player1;
        std::int8_t player2;
        std::int8_t level;
        engine::Vec2 colourCursor;
        engine::Vec2 level_cursor;
    };
    // The rows build on one another in a single scene, so their order matters: black is still
    // chosen when level 4 is tapped, and level 4 still stands when white is tapped. The level
    // cursor's x is 72 + 144 * level, so level 4 gives 648 and level 1 gives 216.
    const Step steps[] = {
        {SelectScene::TAG_BLACK, COLOR_BLACK, COLOR_WHITE, 0, {536, 745}, {72, 310}},
        {SelectScene::TAG_FIRST_LEVEL + 4, COLOR_BLACK, COLOR_WHITE, 4, {536, 745}, {648, 310}},
        {SelectScene::TAG_WHITE, COLOR_WHITE, COLOR_BLACK, 4, {184, 745}, {648, 310}},
        {SelectScene::TAG_FIRST_LEVEL + 1, COLOR_WHITE, COLOR_BLACK, 1, {184, 745}, {216, 310}},
        {SelectScene::TAG_FIRST_LEVEL + 2, COLOR_WHITE, COLOR_BLACK, 2, {184, 745}, {360, 310}},
        {SelectScene::TAG_FIRST_LEVEL + 3, COLOR_WHITE, COLOR_BLACK, 3, {184, 745}, {504, 310}},
        {SelectScene::TAG_FIRST_LEVEL, COLOR_WHITE, COLOR_BLACK, 0, {184, 745}, {72, 310}},
    };
    SelectScene& scene = openSelect();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tag);
        // Cleared per step, so that the effects compared below are those of this tap alone.
        audio().clear_calls();
        ASSERT_TRUE(tapScreenButton(step.tag));
        EXPECT_EQ(effects(), std::vector<std::string>{CLICK});
        EXPECT_EQ(ex_cPlayer1, step.player1);
        EXPECT_EQ(ex_cPlayer2, step.player2);
        EXPECT_EQ(ex_cAiLevel, step.level);
        EXPECT_EQ(scene.color_cursor()->position(), step.colourCursor);
        EXPECT_EQ(scene.level_cursor()->position(), step.level_cursor);
        // The cursors jump; they never stop looping.
        EXPECT_EQ(scene.color_cursor()->running_action_count(), 0u);
        EXPECT_TRUE(scene.color_cursor()->is_looping());
        EXPECT_TRUE(scene.level_cursor()->is_looping());
    }
    EXPECT_EQ(runningScreen(), SelectScene::SCENE_NAME);
}

// How far the cursor's drawing reaches left and right of its position at
// any moment of its loop (the rings neither turn nor drift).
float halfWidthAtWidest(const engine::SkeletonAnimation& cursor)
{
    // If the data or the clip cannot be found, the bone list is empty and the result is 0. The
    // caller asserts a reach above 0, so a missing animation cannot pass as one that fits.
    const auto data = engine::SkeletonData::load("ani/chess.json", "ani/chess.atlas");
    const engine::SkeletonClip* pClip = data ? data->find(cursor.animation_name()) : nullptr;
    float reach = 0;
    // The reach of a key is its sideways offset plus half the scaled picture: an offset of -10
    // with width 100 and scale 1.2 gives 10 + 60 = 70. The largest one is then multiplied by the
    // cursor's own horizontal scale.
    for (const engine::SkeletonBone& bone : pClip ? pClip->bones : std::vector<engine::SkeletonBone>{}) {
        for (const engine::SkeletonKey& key : bone.keys)
            reach = std::max(reach, std::abs(key.x) + bone.source.size.width / 2 * key.scale);
    }
    return reach * cursor.scale_x();
}

TEST_F(SelectSceneTest, TheCursorsStayInsideTheScreenWhereverTheyStand)
{
    SelectScene& scene = openSelect();
    const float screenWidth = engine::View::kDefaultDesignSize.width;
    const int tags[] = {SelectScene::TAG_WHITE,          SelectScene::TAG_BLACK,          SelectScene::TAG_FIRST_LEVEL,
                        SelectScene::TAG_FIRST_LEVEL + 1, SelectScene::TAG_FIRST_LEVEL + 2, SelectScene::TAG_FIRST_LEVEL + 3,
                        SelectScene::TAG_FIRST_LEVEL + 4};
    for (int tag : tags) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(tapScreenButton(tag));
        // The tightest places are the outer level buttons: at x 72 the cursor may reach no more
        // than 72 to the left, and at 648 no more than the screen width less 648 to the right.
        for (const engine::SkeletonAnimation* pCursor : {scene.color_cursor(), scene.level_cursor()}) {
            const float reach = halfWidthAtWidest(*pCursor);
            ASSERT_GT(reach, 0) << pCursor->animation_name();
            EXPECT_GE(pCursor->position().x - reach, 0) << pCursor->animation_name();
            EXPECT_LE(pCursor->position().x + reach, screenWidth) << pCursor->animation_name();
        }
    }
}

TEST_F(SelectSceneTest, BackReturnsToAFreshMenuThatForgetsTheChoice)
{
    struct Case {
        const char* name;
        bool bBackKey;
        std::vector<std::string> effects;
    };
    // The back key leaves as the button does, only without the click.
    const Case cases[] = {{"back button", false, {CLICK}}, {"back key", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would start from whatever the first one left in the
        // globals.
        resetSharedState();
        openSelect();
        // Black is picked so that finding white after the return shows a real reset. The click
        // this makes is then cleared, leaving just the sound of going back.
        tapScreenButton(SelectScene::TAG_BLACK);
        audio().clear_calls();
        if (c.bBackKey)
            back();
        else
            tapScreenButton(SelectScene::TAG_BACK);
        // Compared before the frame step, so that nothing the incoming menu might play is counted.
        EXPECT_EQ(effects(), c.effects);
        m_Director.step_frame();
        EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
        EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
        EXPECT_EQ(ex_cPlayer1, COLOR_WHITE);
        EXPECT_EQ(ex_cPlayer2, COLOR_BLACK);
    }
}

TEST_F(SelectSceneTest, LeavingSilencesTheScreen)
{
    SelectScene& scene = openSelect();
    // Called directly, with no screen change behind it, so the old screen stays up and can still
    // be tapped. The tap and the back key that follow must then have no effect.
    scene.pre_replaceScene();
    EXPECT_FALSE(scene.menu()->is_enabled());
    tapScreenButton(SelectScene::TAG_BLACK);
    back();
    EXPECT_EQ(ex_cPlayer1, COLOR_WHITE);
    EXPECT_EQ(runningScreen(), SelectScene::SCENE_NAME);
}

TEST_F(SelectSceneTest, TheStartButtonSpeaksThePlayersLanguage)
{
    struct Case {
        int language;
        const char* image;
    };
    // Codes 0 and 2 have pictures of their own, while 1 and 11 share the English one.
    const Case cases[] = {
        {0, "select/kr/set_bt_start.webp"},
        {2, "select/jp/set_bt_start.webp"},
        {1, "select/en/set_bt_start.webp"},
        {11, "select/en/set_bt_start.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        resetSharedState();
        // Set after the reset, so that it cannot be overwritten, and before opening, so that the
        // screen is built with it.
        ex_cLanguage = static_cast<std::int8_t>(c.language);
        SelectScene& scene = openSelect();
        const engine::Button* pStart = buttonWithTag(*scene.menu(), SelectScene::TAG_START);
        ASSERT_NE(pStart, nullptr);
        EXPECT_EQ(pStart->image_path(), c.image);
        EXPECT_EQ(pStart->position(), (engine::Vec2{360, 110}));
    }
}

}  // namespace
