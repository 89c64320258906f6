/*
 * Checks skeletal animation from the parsed files to the recorded draws. Pose tests sample a
 * clip's keys directly. Playback tests put a player in the scene, start a clip with set_animation
 * and step the director, since time moves only with its frames. Drawing tests do the same with a
 * recorder and compare texture, source rectangle and placement. The last tests feed damaged or
 * missing files and expect a null result or an unloaded player, with an error text.
 */
#include "engine/render/skeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/event_log.h"
#include "engine_fixture.h"

namespace engine {
namespace {

constexpr const char* kJson = "ani/skel.json";
constexpr const char* kAtlas = "ani/skel.atlas";

// The fixture's "pulse" lasts 0.5 s; its square moves right, grows and
// fades in over the first 0.25 s, then rises.
class SkeletonTest : public testing::DirectorTest {
protected:
    SkeletonTest()
    {
        // The scene takes ownership and returns a raw pointer, so m_pPlayer is usable only as long
        // as the player itself lives.
        m_pPlayer = scene().add_child(SkeletonAnimation::create(kJson, kAtlas));
        m_pPlayer->set_completion_handler([this](const std::string& name) { m_vCompleted.push_back(name); });
    }

    SkeletonAnimation* m_pPlayer = nullptr;
    // Names passed to the completion handler, in order; its size tells how often a clip has ended.
    std::vector<std::string> m_vCompleted;
};

TEST_F(SkeletonTest, KeysInterpolateAndMissingValuesKeepThePreviousKey)
{
    ASSERT_TRUE(m_pPlayer->is_loaded()) << m_pPlayer->load_error();
    const SkeletonClip* pClip = SkeletonData::load(kJson, kAtlas)->find("pulse");
    ASSERT_NE(pClip, nullptr);
    const auto& keys = pClip->bones[0].keys;
    struct Case {
        float time;
        SkeletonKey expected;
    };
    // Times outside the keys clamp: -1 gives the first key and 9 the last. At 0.125, halfway to
    // the key at 0.25, x is 50 of 100, scale 1.5 between 1 and 2, and alpha 0.5. At 0.375, halfway
    // from 0.25 to 0.5, y is 25 of 50.
    const std::vector<Case> cases{
        {-1.0f, {0, 0, 0, 1, 0, 0}},
        {0.125f, {0, 50, 0, 1.5f, 0, 0.5f}},
        // The last key gives only y: x, scale and alpha carry over.
        {0.375f, {0, 100, 25, 2, 0, 1}},
        {9.0f, {0, 100, 50, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const SkeletonKey pose = pose_at(keys, c.time);
        EXPECT_NEAR(pose.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(pose.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(pose.scale, c.expected.scale, 1e-4f);
        EXPECT_NEAR(pose.alpha, c.expected.alpha, 1e-4f);
    }
    EXPECT_EQ(pClip->bones[1].color, (Color3{255, 128, 0}));
}

TEST_F(SkeletonTest, PlayedOnceCompletesOnceAndHoldsItsLastPose)
{
    ASSERT_TRUE(m_pPlayer->set_animation(0, "pulse", false));
    // Stops one frame short of the 0.5 s end, so the next single frame is the one that must report
    // completion.
    director().step_seconds(0.5f - Director::kFrameSeconds);
    EXPECT_TRUE(m_vCompleted.empty());
    director().step_frame();
    EXPECT_EQ(m_vCompleted, std::vector<std::string>{"pulse"});
    // Two more seconds would hold four further plays; the count staying at 1 and the time at 0.5
    // show that the clip neither restarts nor reports again.
    director().step_seconds(2.0f);
    EXPECT_EQ(m_vCompleted.size(), 1u);
    EXPECT_TRUE(m_pPlayer->is_finished());
    EXPECT_FLOAT_EQ(m_pPlayer->animation_time(), 0.5f);
}

TEST_F(SkeletonTest, LoopingCompletesAtTheEndOfEveryLoop)
{
    ASSERT_TRUE(m_pPlayer->set_animation(0, "pulse", true));
    // 1.25 s covers two whole loops of 0.5 s, hence two completions, and leaves 0.25 s into the
    // third.
    director().step_seconds(1.25f);
    EXPECT_EQ(m_vCompleted, (std::vector<std::string>{"pulse", "pulse"}));
    EXPECT_FALSE(m_pPlayer->is_finished());
    EXPECT_NEAR(m_pPlayer->animation_time(), 0.25f, 1e-4f);
}

TEST_F(SkeletonTest, CompletionHandlerMayStartTheNextAnimation)
{
    // Replaces the fixture's handler, so it has to record the name itself. It calls set_animation
    // from inside the completion callback, and the player must keep the new clip rather than
    // finish off the old one over it.
    m_pPlayer->set_completion_handler([this](const std::string& name) {
        m_vCompleted.push_back(name);
        m_pPlayer->set_animation(0, "title_en", true);
    });
    m_pPlayer->set_animation(0, "pulse", false);
    director().step_seconds(0.75f);
    EXPECT_EQ(m_vCompleted, std::vector<std::string>{"pulse"});
    EXPECT_EQ(m_pPlayer->animation_name(), "title_en");
    // 0.75 s less the 0.5 s of "pulse" leaves 0.25 s of the new clip; the wider tolerance allows
    // for the frame in which the switch happens.
    EXPECT_NEAR(m_pPlayer->animation_time(), 0.25f, 0.02f);
}

TEST_F(SkeletonTest, UnknownAnimationOrTrackChangesNothing)
{
    std::vector<std::string> vEvents;
    // The sink writes to a local vector by reference, so it is removed below before that vector
    // goes out of scope.
    set_event_sink([&](std::string_view line) { vEvents.emplace_back(line); });
    ASSERT_TRUE(m_pPlayer->set_animation(0, "pulse", true));
    EXPECT_FALSE(m_pPlayer->set_animation(0, "title_ko", true));
    // "title_en" does exist, as the completion test plays it, so this refusal comes from track 1
    // alone.
    EXPECT_FALSE(m_pPlayer->set_animation(1, "title_en", true));
    set_event_sink({});
    EXPECT_EQ(m_pPlayer->animation_name(), "pulse");
    EXPECT_TRUE(m_pPlayer->is_looping());
    // A single line means the two refused calls logged nothing.
    EXPECT_EQ(vEvents, std::vector<std::string>{"anim pulse"});
}

TEST_F(SkeletonTest, PlayerStopsWhileOffTheScreen)
{
    m_pPlayer->set_animation(0, "pulse", true);
    // Holding the returned owner keeps the player alive while it has no parent, so m_pPlayer can
    // still be read.
    auto detached = m_pPlayer->detach_from_parent();
    director().step_seconds(0.3f);
    EXPECT_FLOAT_EQ(m_pPlayer->animation_time(), 0);
    scene().add_child(std::move(detached));
    director().step_seconds(0.25f);
    // Only the time after re-attaching counts: 0.25 s, not 0.55 s.
    EXPECT_NEAR(m_pPlayer->animation_time(), 0.25f, 1e-4f);
}

using SkeletonDrawTest = testing::RecordingDirectorTest;

TEST_F(SkeletonDrawTest, BonesAreDrawnInOrderWithTheirPose)
{
    SkeletonAnimation* pPlayer = scene().add_child(SkeletonAnimation::create(kJson, kAtlas, 2));
    pPlayer->set_position(360, 640);
    ASSERT_TRUE(pPlayer->set_animation(0, "pulse", false));
    director().draw_frame();
    // At the start the square is fully transparent: only the bar shows.
    ASSERT_EQ(recorder().vDraws.size(), 1u);

    director().step_seconds(0.25f);
    director().draw_frame();
    ASSERT_EQ(recorder().vDraws.size(), 2u);
    // Draws follow the order of the clip's bones, so the square comes before the bar.
    const TextureDraw& square = recorder().vDraws[0];
    const TextureDraw& bar = recorder().vDraws[1];
    EXPECT_EQ(square.source, (Rect{{0, 0}, {16, 16}}));
    // 16 texels x key scale 2 x player scale 2 = 64 units = 32 pixels,
    // centred 100 x 2 units right of the player.
    EXPECT_NEAR(square.destination.width, 32, 0.01f);
    // Adding half of the 32 pixel width to the left edge gives the centre: (360 + 200) / 2 = 280
    // pixels.
    EXPECT_NEAR(square.destination.x + 16, (360 + 200) / 2.0f, 0.01f);
    EXPECT_EQ(bar.source, (Rect{{16, 0}, {32, 8}}));
    EXPECT_FLOAT_EQ(bar.rotation, -90);  // counter-clockwise on the screen
    EXPECT_EQ(bar.modulate, (Color4{255, 128, 0, 255}));
}

// An atlas of two pages: each bone is drawn from the page its region lies on.
TEST_F(SkeletonDrawTest, EachBoneDrawsFromItsOwnPage)
{
    set_asset_search_path({testing::fixtures_directory()});
    const TexturePtr first = TextureCache::shared().load("ani/skel.png");
    const TexturePtr second = TextureCache::shared().load("img/block.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A region belongs to the image line above it, and the textures passed to parse are in the
    // order of those image lines.
    const std::string atlas = "image skel.png\nregion square 0 0 16 16\nimage block.png\nregion word 0 0 64 32\n";
    // The bones are listed in the opposite order to the pages, so drawing everything from the
    // first page would fail. Their keys give only a time, yet both bones must show, so the other
    // values have visible defaults.
    const std::string json = R"({"version": 1, "animations": {"a": {"duration": 1, "bones": [)"
                             R"({"region": "word", "keys": [{"t": 0}]}, {"region": "square", "keys": [{"t": 0}]}]}}})";
    const auto data = SkeletonData::parse(json, atlas, std::vector<TexturePtr>{first, second});
    ASSERT_NE(data, nullptr);
    SkeletonAnimation* pPlayer = scene().add_child(SkeletonAnimation::create_with_data(data, 1));
    pPlayer->set_position(360, 640);
    ASSERT_TRUE(pPlayer->set_animation(0, "a", false));
    director().draw_frame();
    ASSERT_EQ(recorder().vDraws.size(), 2u);
    EXPECT_EQ(recorder().vDraws[0].pTexture, second.get());
    EXPECT_EQ(recorder().vDraws[0].source, (Rect{{0, 0}, {64, 32}}));
    EXPECT_EQ(recorder().vDraws[1].pTexture, first.get());

    // A region outside its own page is refused, though it would fit the other.
    const TexturePtr small = TextureCache::shared().load("img/glass.png");  // 16 x 16
    ASSERT_NE(small, nullptr);
    std::string error;
    EXPECT_EQ(SkeletonData::parse(json, "image skel.png\nregion word 0 0 64 32\nimage glass.png\nregion square 0 0 32 32\n",
                                  std::vector<TexturePtr>{first, small}, &error),
              nullptr);
    EXPECT_FALSE(error.empty());
    // The atlas names two images but only one texture is supplied, which is refused too.
    EXPECT_EQ(SkeletonData::parse(json, atlas, std::vector<TexturePtr>{first}, &error), nullptr);
}

TEST(SkeletonFiles, DamagedFilesGiveAPlayerThatShowsNothing)
{
    set_asset_search_path({testing::fixtures_directory()});
    const std::string atlas = "image skel.png\nregion square 0 0 16 16\n";
    const std::string bone = R"({"region": "square", "keys": [{"t": 0}]})";
    // Wraps the bones in a one-clip file. The duration is pasted in as raw JSON text, so a case
    // can pass a quoted string where a number belongs.
    auto animation = [&](const std::string& bones, const std::string& duration = "1") {
        return R"({"version": 1, "animations": {"a": {"duration": )" + duration + R"(, "bones": [)" + bones +
               "]}}}";
    };
    struct Case {
        const char* name;
        std::string json;
        std::string atlas;
    };
    // Each case spoils one thing in an otherwise valid pair: a key at 3 s in a 1 s clip, a colour
    // part of 300 where 255 is the top, or a region ending at 60 + 16 = 76, beyond the image's
    // right edge.
    const std::vector<Case> cases{
        {"not JSON", "{\"version\": 1, ", atlas},
        {"a list, not an object", "[1, 2]", atlas},
        {"another version", R"({"version": 2, "animations": {}})", atlas},
        {"no duration", animation(bone, "\"long\""), atlas},
        {"region not in the atlas", animation(R"({"region": "bar", "keys": [{"t": 0}]})"), atlas},
        {"keys out of order", animation(R"({"region": "square", "keys": [{"t": 0.5}, {"t": 0.2}]})"), atlas},
        {"key past the end", animation(R"({"region": "square", "keys": [{"t": 3}]})"), atlas},
        {"value not a number", animation(R"({"region": "square", "keys": [{"t": 0, "x": "left"}]})"), atlas},
        {"colour out of range", animation(R"({"region": "square", "color": [0, 300, 0], "keys": [{"t": 0}]})"),
         atlas},
        {"no keys", animation(R"({"region": "square", "keys": []})"), atlas},
        {"atlas line unknown", animation(bone), atlas + "frame square 1\n"},
        {"atlas region short", animation(bone), "image skel.png\nregion square 0 0 16\n"},
        {"atlas region outside the image", animation(bone), "image skel.png\nregion square 60 0 16 16\n"},
        {"atlas without image", animation(bone), "region square 0 0 16 16\n"},
    };
    const TexturePtr image = TextureCache::shared().load("ani/skel.png");
    ASSERT_NE(image, nullptr);
    // The undamaged pair must parse first; otherwise the cases below could be refused for a reason
    // they all share.
    ASSERT_NE(SkeletonData::parse(animation(bone), atlas, image), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(SkeletonData::parse(c.json, c.atlas, image, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(SkeletonFiles, MissingFilesAreReportedAndPlayNothing)
{
    set_asset_search_path({testing::fixtures_directory()});
    Director director;
    struct Case {
        const char* json;
        const char* atlas;
    };
    // One file of each pair exists, so both the skeleton and the atlas are tried as the missing
    // one.
    for (const Case& c : std::vector<Case>{{"ani/none.json", kAtlas}, {kJson, "ani/none.atlas"}}) {
        SCOPED_TRACE(c.json);
        // Even when loading fails, create returns a player that can be queried and that refuses to
        // play.
        auto player = SkeletonAnimation::create(c.json, c.atlas);
        EXPECT_FALSE(player->is_loaded());
        // Both missing names contain "none" and the existing ones do not, so the match ties the
        // message to the missing file.
        EXPECT_NE(player->load_error().find("none"), std::string::npos);
        EXPECT_FALSE(player->set_animation(0, "pulse", true));
    }
}

}  // namespace
}  // namespace engine
