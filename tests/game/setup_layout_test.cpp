// The game screen as it is built: where everything stands in each play type,
// which images it shows, the buttons and the pieces drawn from the board.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/button.h"
#include "engine/render/image.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"
#include "engine/services/files.h"
#include "game_fixture.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "state/tables.h"

namespace game_testing {
namespace {

// Positions in these tests are in a 720 by 1280 space with y growing upwards, so `H - 90` lies 90
// below the top edge.
constexpr float W = 720;
constexpr float H = 1280;
// Anchors are fractions of a node's own size: {0.5, 1} pins the middle of its top edge to the
// given position.
constexpr engine::Vec2 CENTRE{0.5f, 0.5f};
constexpr engine::Vec2 TOP_CENTRE{0.5f, 1.0f};
constexpr engine::Vec2 TOP_LEFT{0.0f, 1.0f};

// The helpers look nodes up among the scene's direct children, by image or by type, and
// `expect_placed()` compares their geometry with the expected layout. The pointers they return
// belong to the scene, so they hold only until the next one is started. Globals that shape the
// layout, such as the level, the language or the record, must be set before the scene is built,
// because it reads them while it is being built.
class SetupLayoutTest : public GameSceneTest {
protected:
    // The screen's own sprites (not buttons) showing `image`, in drawing order.
    std::vector<const engine::Sprite*> sprites_of(const std::string& image)
    {
        std::vector<const engine::Sprite*> found;
        for (const auto& child : game().children()) {
            const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
            // The second cast drops buttons that would otherwise pass as sprites with the same
            // image.
            if (pSprite && !dynamic_cast<const engine::Button*>(pSprite) && pSprite->image_path() == image)
                found.push_back(pSprite);
        }
        return found;
    }

    const engine::Sprite* sprite_of(const std::string& image)
    {
        const auto found = sprites_of(image);
        // Gives null when the image is missing and also when it appears more than once, so a
        // doubled sprite fails the placement check just as an absent one does.
        return found.size() == 1 ? found.front() : nullptr;
    }

    // The screen's own labels, in drawing order.
    std::vector<const engine::Label*> labels()
    {
        std::vector<const engine::Label*> found;
        for (const auto& child : game().children()) {
            if (const auto* pLabel = dynamic_cast<const engine::Label*>(child.get()))
                found.push_back(pLabel);
        }
        return found;
    }

    static void expect_placed(const engine::Node* pNode, engine::Vec2 position, int zOrder,
                              engine::Vec2 anchor = CENTRE)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // element. It also guards the dereferences below.
        ASSERT_TRUE(pNode);
        // Coordinates are compared with a small float tolerance, because they may come from sums;
        // z-order and anchor must match exactly.
        EXPECT_FLOAT_EQ(pNode->position().x, position.x) << pNode->describe();
        EXPECT_FLOAT_EQ(pNode->position().y, position.y) << pNode->describe();
        EXPECT_EQ(pNode->z_order(), zOrder) << pNode->describe();
        EXPECT_EQ(pNode->anchor_point(), anchor) << pNode->describe();
    }

    engine::Button* button(int tag)
    {
        // Online there is no menu at all, so the null check comes before the lookup. An unknown
        // tag also ends as null.
        return game().m_pMenu ? dynamic_cast<engine::Button*>(game().m_pMenu->child_by_tag(tag)) : nullptr;
    }

    // A record of one ply by player 1 (white), class 5 against a "jp" class 9.
    static void write_one_ply_record()
    {
        // Clears the whole buffer first, so that nothing from an earlier record survives behind
        // the single ply.
        std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
        ex_ucGibo[GIBO_PLY_COUNT_BYTE] = 1;
        ex_ucGibo[GIBO_COLOR_BYTE] = COLOR_WHITE;
        ex_ucGibo[GIBO_CLASS_BYTE] = 5;
        ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET] = 'j';
        ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET + 1] = 'p';
        ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE] = 9;
        // Each coordinate byte packs two squares as tens and units, the destination first: column
        // 44 stays on column 4, and row 46 means to row 4 from row 6, where white starts.
        ex_ucGibo[GIBO_COLUMN_OFFSET] = 4 * 10 + 4;
        ex_ucGibo[GIBO_ROW_OFFSET] = 4 * 10 + 6;
        ex_ucGibo[GIBO_KIND_OFFSET] = GIBO_KIND_MOVE;
    }

    GameScene& start_type(std::int8_t playType)
    {
        // The replay screen takes its flags, classes and moves from the record, which therefore
        // has to be in place before `start()`.
        if (playType == PLAY_TYPE_REPLAY)
            write_one_ply_record();
        return start(playType, COLOR_WHITE);
    }

    static constexpr std::int8_t ALL_PLAY_TYPES[] = {PLAY_TYPE_AI, PLAY_TYPE_TWO_PLAYERS, PLAY_TYPE_ONLINE,
                                                     PLAY_TYPE_REPLAY};
};

TEST_F(SetupLayoutTest, FixedElementsStandAboveTheBoardOffsetInEveryPlayType)
{
    for (const std::int8_t playType : ALL_PLAY_TYPES) {
        SCOPED_TRACE("play type " + std::to_string(playType));
        GameScene& scene = start_type(playType);
        // Replay has no banner and no menu bar of its own, so it sits 130 higher.
        const float d = playType == PLAY_TYPE_REPLAY ? 0 : 130;
        EXPECT_EQ(scene.m_nBoardOffset, d);

        // The background fills the screen and ignores the offset.
        expect_placed(sprite_of("game/ingame_bg.webp"), {W / 2, H / 2}, 0);
        expect_placed(sprite_of("common/main_top.webp"), {W / 2, H - d}, 1, TOP_CENTRE);
        expect_placed(sprite_of("game/ingame_board.webp"), {W / 2, 685 - d}, 1);
        const auto strips = sprites_of("game/ingame_piecelist.webp");
        // Both strips share one image, so they are told apart by drawing order: the upper one was
        // added first.
        ASSERT_EQ(strips.size(), 2u);
        expect_placed(strips[0], {W / 2, H - 90 - d}, 1, TOP_CENTRE);
        expect_placed(strips[1], {W / 2, 290 - d}, 1, TOP_CENTRE);

        for (int i = 0; i < GAME_CATCHED_LABEL_COUNT; ++i) {
            SCOPED_TRACE("count " + std::to_string(i));
            const engine::Label* pLabel = scene.m_pCatchedLabel[i];
            // The first five counts belong to the lower strip and the rest to the upper one, with
            // the columns repeating. Entry 7 is at x = 300 + 70 * 2 = 440 and, with the 130
            // offset, at y = 1280 - 115 - 130 = 1035.
            const float y = i < 5 ? 265 - d : H - 115 - d;
            expect_placed(pLabel, {300.0f + 70 * (i % 5), y}, 2);
            EXPECT_EQ(pLabel->string(), "0");
            EXPECT_EQ(pLabel->color(), engine::colors::kBlack);
        }

        ASSERT_TRUE(scene.m_pMoveMark);
        EXPECT_EQ(scene.m_pMoveMark->image_path(), "game/ingame_piece_select.webp");
        EXPECT_EQ(scene.m_pMoveMark->z_order(), 3);
        EXPECT_FALSE(scene.m_pMoveMark->is_visible());
        // The mark's action already runs while it is hidden, so showing it later needs no more
        // than a change of visibility.
        EXPECT_EQ(scene.m_pMoveMark->running_action_count(), 1u);
        for (const engine::Sprite* pPoint : scene.m_pMovePoint) {
            ASSERT_TRUE(pPoint);
            EXPECT_EQ(pPoint->image_path(), "game/ingame_piece_point.webp");
            EXPECT_EQ(pPoint->z_order(), 3);
            EXPECT_FALSE(pPoint->is_visible());
        }
    }
}

TEST_F(SetupLayoutTest, PlayTypeDecidesTitleTagsBannerButtonsAndListeners)
{
    struct Case {
        std::int8_t playType;
        const char* title;  // null: the record's name
        const char* lowerTag;
        const char* upperTag;
        bool bBanner;
        std::vector<int> buttonTags;
        bool bTouch;
        bool bWaiting;
        const char* advertCall;
    };
    // The buttons follow from the play type: local games have pause and undo, a replay has back
    // and its six playing controls, and an online game has none. Online and replay screens switch
    // the adverts off where local games ask for the banner.
    const Case cases[] = {
        {PLAY_TYPE_AI, "game/ingame_text_mode_1p.webp", "game/ingame_text_me.webp", "game/ingame_text_ai1.webp",
         true, {0, 2}, true, false, "doBannerAdOn"},
        {PLAY_TYPE_TWO_PLAYERS, "game/ingame_text_mode_2p.webp", "game/ingame_text_1player.webp",
         "game/ingame_text_2player.webp", true, {0, 2}, true, false, "doBannerAdOn"},
        {PLAY_TYPE_ONLINE, "game/ingame_text_mode_online.webp", "game/ingame_text_me.webp",
         "game/ingame_text_opponent.webp", false, {}, true, true, "doAllAdOff"},
        {PLAY_TYPE_REPLAY, nullptr, "game/ingame_text_me.webp", "game/ingame_text_opponent.webp", false,
         {1, 3, 4, 5, 6, 7, 8}, false, false, "doAllAdOff"},
    };
    // Names record slot 0 before any screen is built; the replay shows that name as its title, and
    // the next line selects the slot.
    giboNameWrite(0);
    ex_cSelectIdx = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("play type " + std::to_string(c.playType));
        // Cleared before the scene is built, because the advert and achievement calls counted
        // below are made while building it.
        clear_records();
        GameScene& scene = start_type(c.playType);
        const float d = scene.m_nBoardOffset;

        if (c.title) {
            expect_placed(sprite_of(c.title), {W / 2, H - 38 - d}, 2);
        } else {
            const auto shown = labels();
            // A replay's title is a text label with no image to search for, so it is found by its
            // string.
            const auto title = std::find_if(shown.begin(), shown.end(), [](const engine::Label* pLabel) {
                return pLabel->string() == giboSlotName(0);
            });
            ASSERT_NE(title, shown.end());
            expect_placed(*title, {W / 2, H - 38 - d}, 2);
            // The length check rules out an empty slot name, which could otherwise match some
            // other empty label.
            EXPECT_EQ((*title)->string().size(), 10u);
        }
        expect_placed(sprite_of(c.lowerTag), {180, 265 - d}, 2);
        expect_placed(sprite_of(c.upperTag), {180, H - 115 - d}, 2);

        const engine::Sprite* pBanner = sprite_of("game/ingame_banner.webp");
        EXPECT_EQ(pBanner != nullptr, c.bBanner);
        if (pBanner) {
            // The banner hangs from the very top of the screen, without the offset; the 130 units
            // taken from everything below it make the room.
            expect_placed(pBanner, {W / 2, H}, 1, TOP_CENTRE);
            EXPECT_EQ(pBanner->opacity(), 128);
        }

        // Without buttons the menu is not created at all, so code that touches `m_pMenu` in an
        // online game has to allow for null.
        EXPECT_EQ(scene.m_pMenu != nullptr, !c.buttonTags.empty());
        if (scene.m_pMenu) {
            expect_placed(scene.m_pMenu, {0, 0}, 2, scene.m_pMenu->anchor_point());
            std::vector<int> tags;
            for (const auto& child : scene.m_pMenu->children())
                tags.push_back(child->tag());
            // The children come in the menu's own order, so they are sorted before being compared
            // with the ascending list.
            std::sort(tags.begin(), tags.end());
            EXPECT_EQ(tags, c.buttonTags);
        }
        // Relies on the numbering of the play types: the computer and two-player games come before
        // online and replay.
        EXPECT_EQ(scene.m_pUndoBtn != nullptr, c.playType <= PLAY_TYPE_TWO_PLAYERS);
        EXPECT_EQ(scene.m_pTouchListener != nullptr, c.bTouch);
        EXPECT_NE(scene.m_pKeyListener, nullptr);
        EXPECT_EQ(scene.m_pWaitBack != nullptr, c.bWaiting);
        EXPECT_EQ(scene.m_pWaitLabel != nullptr, c.bWaiting);
        EXPECT_EQ(host_calls(c.advertCall).size(), 1u);
        // Asked because the achievement is not set yet; the next test covers the case where it is.
        EXPECT_EQ(host_calls("dofirstAi").size(), c.playType == PLAY_TYPE_AI ? 1u : 0u);
        EXPECT_EQ(host_calls("dofirstMulti").size(), c.playType == PLAY_TYPE_ONLINE ? 1u : 0u);
    }
}

TEST_F(SetupLayoutTest, FirstGameAchievementsAreAskedOnlyUntilTheyAreSet)
{
    // Entry 0 belongs to the first computer game and entry 1 to the first online game; with both
    // set, neither call may go out.
    ex_cAchieve[0] = 1;
    ex_cAchieve[1] = 1;
    for (const std::int8_t playType : {PLAY_TYPE_AI, PLAY_TYPE_ONLINE}) {
        SCOPED_TRACE("play type " + std::to_string(playType));
        start_type(playType);
        EXPECT_TRUE(host_calls("dofirstAi").empty());
        EXPECT_TRUE(host_calls("dofirstMulti").empty());
    }
}

TEST_F(SetupLayoutTest, ComputerLevelPicksItsImage)
{
    struct Case {
        std::int8_t level;
        const char* image;
    };
    // The image is picked by clamping the level: 9 shows the fifth image and -2 the first. Scoring
    // treats a negative level differently and pays it like the top one.
    const Case cases[] = {{0, "game/ingame_text_ai1.webp"}, {1, "game/ingame_text_ai2.webp"},
                          {2, "game/ingame_text_ai3.webp"}, {3, "game/ingame_text_ai4.webp"},
                          {4, "game/ingame_text_ai5.webp"}, {9, "game/ingame_text_ai5.webp"},
                          {-2, "game/ingame_text_ai1.webp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Set before the start, since the image is chosen while the screen is built.
        ex_cAiLevel = c.level;
        start_type(PLAY_TYPE_AI);
        expect_placed(sprite_of(c.image), {180, H - 115 - 130}, 2);
    }
}

TEST_F(SetupLayoutTest, PauseAndUndoButtonsWithTheUndoCountOrTheAdvertBanner)
{
    GameScene& scene = start_type(PLAY_TYPE_TWO_PLAYERS);
    // Anchored at the middle of its right edge, so the button keeps 30 units from the screen's
    // right side whatever its width.
    expect_placed(button(0), {W - 30, H - 36 - 130}, 2, {1.0f, 0.5f});
    EXPECT_EQ(button(0)->image_path(), "game/ingame_bt_pause.webp");
    expect_placed(button(2), {W / 2, 190 - 130}, 2);
    EXPECT_EQ(button(2), scene.m_pUndoBtn);
    EXPECT_EQ(scene.m_pUndoBtn->image_path(), "game/ingame_bt_undo.webp");
    // Both are children of the button, so their positions below are measured from the button's
    // corner and not from the screen's.
    ASSERT_EQ(scene.m_pUndoNumLabel->parent(), scene.m_pUndoBtn);
    ASSERT_EQ(scene.m_pUndoAdSprite->parent(), scene.m_pUndoBtn);
    EXPECT_EQ(scene.m_pUndoNumLabel->position(), (engine::Vec2{187, 46.5f}));
    EXPECT_EQ(scene.m_pUndoAdSprite->position(), (engine::Vec2{275, 46.5f}));
    EXPECT_EQ(scene.m_pUndoNumLabel->string(), "3");
    // The count and the advert mark take turns on the button; while undos are left, the count is
    // the one that shows.
    EXPECT_TRUE(scene.m_pUndoNumLabel->is_visible());
    EXPECT_FALSE(scene.m_pUndoAdSprite->is_visible());
    // Undo needs two plies to take back.
    EXPECT_FALSE(scene.m_pUndoBtn->is_enabled());
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Undoes the sRGB curve so that the channels can be added as light. Dark values use the
    // straight part and brighter ones the power: 10 / 255 = 0.039 is still divided by 12.92, while
    // 11 / 255 = 0.043 goes through `pow`.
    const auto linear = [](std::uint8_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast(double a, double b)
{
    // The lighter colour always goes on top, so the order of the arguments does not matter and the
    // ratio is at least 1. The 0.05 keeps black from dividing by zero; black against white gives
    // 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(SetupLayoutTest, TheUndoCountReadsOnItsButton)
{
    GameScene& scene = start_type(PLAY_TYPE_TWO_PLAYERS);
    // The image is loaded from the file the button shows, so the colours tested are the real ones.
    const auto image = engine::Image::load(engine::full_path_for("game/ingame_bt_undo.webp"));
    ASSERT_TRUE(image);
    const engine::Color3 ink = scene.m_pUndoNumLabel->color();
    const double inkLuminance = luminance(ink.r, ink.g, ink.b);
    // The button's body around the count, the image's rows counted from the top.
    const engine::Rect box = scene.m_pUndoNumLabel->bounding_box();
    // The label is a child of the button, so its box is already in the button's coordinates and
    // can index the image directly. A step of 2 both ways samples about a quarter of the pixels.
    for (int x = static_cast<int>(box.min_x()); x < static_cast<int>(box.max_x()); x += 2) {
        for (int y = static_cast<int>(box.min_y()); y < static_cast<int>(box.max_y()); y += 2) {
            // Label heights grow upwards but image rows run downwards, so y = 0 has to read the
            // last row.
            const engine::Color4 body = image->pixel(x, image->height() - 1 - y);
            // A pixel that is not fully opaque mixes with whatever lies behind the button, so its
            // own colour says nothing about the contrast seen.
            if (body.a < 255)
                continue;
            // 4.5 is the smallest ratio WCAG accepts at level AA for text of normal size.
            EXPECT_GE(contrast(inkLuminance, luminance(body.r, body.g, body.b)), 4.5) << "at " << x << ", " << y;
        }
    }
}

TEST_F(SetupLayoutTest, ReplayControlsRunAlongTheBottomAndStartPlaying)
{
    struct Control {
        int tag;
        const char* image;
        float x;
    };
    // The controls lie symmetrically around x = 360, at 149 and 288 to either side. Play and pause
    // share the middle, so one of them has to be hidden at any time.
    const Control controls[] = {
        {3, "game/story_bt_back1.webp", 72},   {4, "game/story_bt_back2.webp", 211},
        {5, "game/story_bt_play.webp", 360},   {6, "game/story_bt_pause.webp", 360},
        {7, "game/story_bt_front2.webp", 509}, {8, "game/story_bt_front1.webp", 648},
    };
    GameScene& scene = start_type(PLAY_TYPE_REPLAY);
    for (const Control& control : controls) {
        SCOPED_TRACE("tag " + std::to_string(control.tag));
        expect_placed(button(control.tag), {control.x, 90}, 2);
        EXPECT_EQ(button(control.tag)->image_path(), control.image);
    }
    EXPECT_EQ(button(5), scene.m_pGiboPlayBtn);
    EXPECT_EQ(button(6), scene.m_pGiboPauseBtn);
    // A replay runs as soon as it opens, so the button on offer is pause.
    EXPECT_FALSE(scene.m_pGiboPlayBtn->is_visible());
    EXPECT_TRUE(scene.m_pGiboPauseBtn->is_visible());
    // Anchored at its left edge and placed without an offset, since that is 0 in a replay.
    expect_placed(button(1), {30, H - 36}, 2, {0.0f, 0.5f});
    EXPECT_EQ(button(1)->image_path(), "select/set_bt_back.webp");
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
}

TEST_F(SetupLayoutTest, FlagsAndClassBadgesOnlineAndFromTheRecord)
{
    struct Case {
        std::int8_t playType;
        const char* oppFlag;
        int myClass;
        int oppClass;
    };
    // Online: player 1 in class 10 (the fixture's) against "us" in class 12.
    const Case cases[] = {{PLAY_TYPE_ONLINE, "flag/us.webp", 10, 12}, {PLAY_TYPE_REPLAY, "flag/jp.webp", 5, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE("play type " + std::to_string(c.playType));
        GameScene& scene = start_type(c.playType);
        const float d = scene.m_nBoardOffset;
        // Player 1's flag is the same in both cases; the opponent's changes with the session or
        // the record.
        expect_placed(sprite_of("flag/kr.webp"), {95, 235 - d}, 2, TOP_LEFT);
        expect_placed(sprite_of(c.oppFlag), {95, H - 145 - d}, 2, TOP_LEFT);
        const std::string my = std::to_string(c.myClass);
        const std::string opp = std::to_string(c.oppClass);
        expect_placed(scene.m_pMyClass, {172, 235 - d}, 2, TOP_LEFT);
        EXPECT_EQ(scene.m_pMyClass->image_path(), "game/ingame_class" + my + ".webp");
        // The class text starts 56 to the right of its badge and 5 lower, for both players.
        expect_placed(scene.m_pMyClassText, {228, 235 - 5 - d}, 2, TOP_LEFT);
        EXPECT_EQ(scene.m_pMyClassText->image_path(), "game/ingame_text_class" + my + ".webp");
        expect_placed(scene.m_pOppClass, {172, H - 145 - d}, 2, TOP_LEFT);
        EXPECT_EQ(scene.m_pOppClass->image_path(), "game/ingame_class" + opp + ".webp");
        expect_placed(scene.m_pOppClassText, {228, H - 145 - 5 - d}, 2, TOP_LEFT);
        EXPECT_EQ(scene.m_pOppClassText->image_path(), "game/ingame_text_class" + opp + ".webp");
    }
}

TEST_F(SetupLayoutTest, RebuiltBadgeReplacesTheOldOne)
{
    GameScene& scene = start_type(PLAY_TYPE_ONLINE);
    // Class 4 takes the place of the fixture's class 10, as happens when an online result moves
    // the class.
    scene.init_my_class(4, GAME_MY_BADGE_Y);
    // One frame passes before the sprites are counted, so that a removal put off until the end of
    // a frame has taken effect.
    step_frames(1);
    EXPECT_TRUE(sprites_of("game/ingame_class10.webp").empty());
    EXPECT_TRUE(sprites_of("game/ingame_text_class10.webp").empty());
    // Exactly one of each new image: a second badge drawn over the first would look right on the
    // screen but fail here.
    EXPECT_EQ(sprites_of("game/ingame_class4.webp").size(), 1u);
    EXPECT_EQ(sprites_of("game/ingame_text_class4.webp").size(), 1u);
}

TEST_F(SetupLayoutTest, WaitingBackdropAndMessageAreBuiltHiddenOnline)
{
    // Set before the scene is built, because the backdrop's scale is worked out then.
    ex_fScreenScaleX = 1.5f;
    ex_fScreenScaleY = 0.8f;
    GameScene& scene = start_type(PLAY_TYPE_ONLINE);
    // The backdrop and its message are centred on the whole screen, without the board offset, and
    // the message lies one z-order above so that it stays readable.
    expect_placed(scene.m_pWaitBack, {W / 2, H / 2}, 20);
    EXPECT_EQ(scene.m_pWaitBack->image_path(), "popup/pop_back.webp");
    EXPECT_EQ(scene.m_pWaitBack->opacity(), 128);
    // The backdrop's scale is divided by the screen's own, so that the two cancel and the covered
    // area stays the same: 22.5 / 1.5 = 15 across and 40 / 0.8 = 50 up.
    EXPECT_FLOAT_EQ(scene.m_pWaitBack->scale_x(), 22.5f / 1.5f);
    EXPECT_FLOAT_EQ(scene.m_pWaitBack->scale_y(), 40.0f / 0.8f);
    EXPECT_FALSE(scene.m_pWaitBack->is_visible());
    expect_placed(scene.m_pWaitLabel, {W / 2, H / 2}, 21);
    EXPECT_EQ(scene.m_pWaitLabel->string(), "Please wait...");
    EXPECT_FALSE(scene.m_pWaitLabel->is_visible());
}

TEST_F(SetupLayoutTest, TheWaitingMessageKeepsInsideTheScreenInEveryLanguage)
{
    constexpr int WAIT_MESSAGE = 6;
    for (std::int8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));
        ex_cLanguage = language;
        GameScene& scene = start_type(PLAY_TYPE_ONLINE);
        // The messages lie in one flat table with MESSAGE_COUNT entries per language, so language
        // 2 starts at 2 * MESSAGE_COUNT. Checking the string first makes sure that the width
        // measured below is that of the right text.
        ASSERT_EQ(scene.m_pWaitLabel->string(), ex_cLangDesc[language * MESSAGE_COUNT + WAIT_MESSAGE]);
        const engine::Rect box = scene.m_pWaitLabel->bounding_box();
        // The margin is 40 on both sides. As the label is centred, its text may be at most 640
        // wide.
        EXPECT_GE(box.min_x(), 40);
        EXPECT_LE(box.max_x(), W - 40);
    }
}

TEST_F(SetupLayoutTest, PiecesAreDrawnInBoardScanOrder)
{
    // Both colours are tried because the board is turned round for black: player 1 stays at the
    // bottom either way.
    for (const std::int8_t player1 : {COLOR_WHITE, COLOR_BLACK}) {
        SCOPED_TRACE("player 1 colour " + std::to_string(player1));
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, player1);
        // Player 1's pieces fill rows 6-7, the other side rows 0-1.
        const int firstRow[2] = {player1 == COLOR_WHITE ? 6 : 0, player1 == COLOR_WHITE ? 0 : 6};
        GimulSprite* const* sides[2] = {scene.m_pWhiteGimul, scene.m_pBlackGimul};
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < GAME_PIECES_PER_SIDE; ++i) {
                SCOPED_TRACE("side " + std::to_string(side) + " entry " + std::to_string(i));
                const GimulSprite* pSprite = sides[side][i];
                ASSERT_TRUE(pSprite);
                // The arrays follow the board row by row, eight to a row. Entry 11 is in the
                // side's second row, column 3.
                const int row = firstRow[side] + i / 8;
                const int col = i % 8;
                EXPECT_EQ(pSprite->m_cRow, row);
                EXPECT_EQ(pSprite->m_cCol, col);
                // The type comes from the board model, so a sprite on the right square that shows
                // the wrong piece is caught too.
                EXPECT_EQ(pSprite->m_cType, scene.m_pChess->get_type(row, col));
                EXPECT_EQ(pSprite->z_order(), 2);
                const engine::Vec2 centre = square_point(row, col);
                EXPECT_FLOAT_EQ(pSprite->position().x, centre.x);
                EXPECT_FLOAT_EQ(pSprite->position().y, centre.y);
            }
        }
        // Two sides of sixteen make 32; a higher number would mean that sprites exist outside the
        // two arrays.
        EXPECT_EQ(visible_piece_count(), 32);
    }
}

}  // namespace
}  // namespace game_testing
