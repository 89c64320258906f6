/*
 * Drives a Director by hand, frame by frame, and compares what its scenes and application write
 * down with the expected order of calls. Scenes append to a log owned by the fixture, and a
 * separate event sink collects the engine's own lines. The remaining tests check the size
 * arithmetic: refitting a view, shaping a window, and mapping pixels to design units and back. The
 * last one searches and prints the node tree.
 */
#include "engine/core/director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/event_log.h"
#include "engine_fixture.h"

namespace engine {
namespace {

// A scene that writes down when it enters, leaves and steps.
class LoggingScene : public Scene {
public:
    // Keeps a reference to the log, so the vector must outlive the scene. The update handler needs
    // this->name() because the constructor's parameter hides the method of the same name.
    LoggingScene(std::string name, std::vector<std::string>& vLog) : m_vLog(vLog)
    {
        set_name(std::move(name));
        schedule_update([this](float) { m_vLog.push_back(this->name() + " update"); });
    }

protected:
    void on_enter() override { m_vLog.push_back(name() + " enter"); }
    void on_exit() override { m_vLog.push_back(name() + " exit"); }

private:
    std::vector<std::string>& m_vLog;
};

class SceneFlowTest : public ::testing::Test {
protected:
    SceneFlowTest()
    {
        // Installed before the first scene runs, so that "screen First" is caught too.
        set_event_sink([this](std::string_view line) { m_vEvents.emplace_back(line); });
        m_Director.run_with_scene(std::make_unique<LoggingScene>("First", m_vLog));
    }
    // The sink captures this fixture, so it is removed before the members it writes to are
    // destroyed.
    ~SceneFlowTest() override { set_event_sink({}); }

    // Hands over the lines and empties the log, so each call returns only what was written since
    // the previous one.
    std::vector<std::string> log() { return std::exchange(m_vLog, {}); }

    // The logs outlive the director, whose screen still writes on leaving.
    std::vector<std::string> m_vLog;
    std::vector<std::string> m_vEvents;
    Director m_Director;
};

TEST_F(SceneFlowTest, ReplacementWaitsForTheStartOfTheNextFrame)
{
    // Running the first scene enters it at once, before any frame is stepped.
    EXPECT_EQ(log(), std::vector<std::string>{"First enter"});
    Scene* pFirst = m_Director.running_scene();
    pFirst->schedule_once(
        [this](float) { m_Director.replace_scene(std::make_unique<LoggingScene>("Second", m_vLog)); }, 0.05f);

    // The three updates logged below show that 0.05 seconds are cut into three frames; the timer
    // asks for the switch within them.
    m_Director.step_seconds(0.05f);
    // The frame that asked for the switch finishes on the old screen.
    EXPECT_EQ(m_Director.running_scene(), pFirst);
    EXPECT_EQ(log(), (std::vector<std::string>{"First update", "First update", "First update"}));

    // The pending switch comes first in this frame: the old scene leaves, the new one enters, and
    // only then does the new one get its update.
    m_Director.step_frame();
    EXPECT_EQ(m_Director.running_scene()->name(), "Second");
    EXPECT_EQ(log(), (std::vector<std::string>{"First exit", "Second enter", "Second update"}));
    EXPECT_EQ(m_vEvents, (std::vector<std::string>{"screen First", "screen Second"}));
}

TEST_F(SceneFlowTest, LastRequestOfAFrameWins)
{
    // Throws away "First enter" so that the later comparison starts from an empty log.
    log();
    m_Director.replace_scene(std::make_unique<LoggingScene>("Second", m_vLog));
    m_Director.replace_scene(std::make_unique<LoggingScene>("Third", m_vLog));
    m_Director.step_frame();
    EXPECT_EQ(m_Director.running_scene()->name(), "Third");
    // "Second" appears nowhere: a request that is overtaken before the frame starts is neither
    // entered nor left.
    EXPECT_EQ(log(), (std::vector<std::string>{"First exit", "Third enter", "Third update"}));
}

TEST_F(SceneFlowTest, EndingStopsEveryFrame)
{
    log();
    m_Director.end();
    m_Director.step_seconds(1.0f);
    EXPECT_TRUE(m_Director.has_ended());
    EXPECT_EQ(m_Director.frame_count(), 0u);
    // Not even "First exit" is written, so ending stops the frames without taking the scene off
    // the screen.
    EXPECT_TRUE(log().empty());
}

TEST_F(SceneFlowTest, BackgroundFreezesTheScreenUntilForeground)
{
    int touches = 0;
    TouchListener* pListener = m_Director.running_scene()->add_touch_listener();
    // Counts the touch and returns true, since the counter is above zero once incremented.
    pListener->set_began_handler([&](Vec2) { return ++touches > 0; });
    log();

    m_Director.enter_background();
    m_Director.step_seconds(1.0f);
    m_Director.tap({1, 1});
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(touches, 0);

    m_Director.enter_foreground();
    m_Director.step_frame();
    m_Director.tap({1, 1});
    // One step gives one update: the second spent in the background is not made up for. The
    // background tap is not delivered late either, as the count reaches just 1.
    EXPECT_EQ(log(), std::vector<std::string>{"First update"});
    EXPECT_EQ(touches, 1);
}

// Writes down the engine's calls; pauses as the game's application does.
class RecordingApplication : public Application {
public:
    // The returned flag decides the outcome of Director::launch.
    bool on_launched() override
    {
        vCalls.emplace_back("launched");
        return bLaunchSucceeds;
    }
    void on_background() override
    {
        vCalls.emplace_back("background");
        // The application itself has to stop the animation; the lifecycle test relies on this when
        // it checks is_animating.
        director().stop_animation();
    }
    void on_foreground() override
    {
        vCalls.emplace_back("foreground");
        director().start_animation();
    }
    void on_screen_size_changed(int width, int height) override
    {
        vCalls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
        // The base class still gets the size, so recording the call does not replace the normal
        // handling.
        Application::on_screen_size_changed(width, height);
    }

    std::vector<std::string> vCalls;
    bool bLaunchSucceeds = true;
};

TEST(DirectorApplication, LifecycleGoesThroughTheApplication)
{
    Director director(View::create_offscreen());
    RecordingApplication application;
    director.set_application(&application);
    EXPECT_TRUE(director.launch());
    director.enter_background();
    // Repeated on purpose: a second background or foreground notice in a row must not reach the
    // application, so each appears once in the list.
    director.enter_background();
    EXPECT_FALSE(director.is_animating());
    director.enter_foreground();
    director.enter_foreground();
    director.screen_size_changed(540, 960);
    EXPECT_EQ(application.vCalls,
              (std::vector<std::string>{"launched", "background", "foreground", "size 540x960"}));
    EXPECT_TRUE(director.is_animating());
    EXPECT_EQ(director.view()->frame_size(), (Size{540, 960}));
}

TEST(DirectorApplication, FailedLaunchEndsTheRun)
{
    Director director;
    RecordingApplication application;
    // Must be set before launch, which asks the application during the call.
    application.bLaunchSucceeds = false;
    director.set_application(&application);
    EXPECT_FALSE(director.launch());
    EXPECT_TRUE(director.has_ended());
}

TEST(ScreenSizeRule, OnlyANewPositiveSizeRefitsTheDesignArea)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool bChanged;
        Size frame;
    };
    const std::vector<Case> cases{
        {"zero width", 0, 800, false, {405, 720}},
        {"negative height", 400, -1, false, {405, 720}},
        {"the current size", 405, 720, false, {405, 720}},
        {"a new size", 360, 800, true, {360, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, because an accepted size would otherwise become the starting
        // size of the next one.
        auto view = View::create_offscreen();
        ASSERT_NE(view, nullptr);
        view->set_design_resolution({720, 1280}, ResolutionPolicy::Unset);
        EXPECT_EQ(view->handle_screen_size_change(c.width, c.height), c.bChanged);
        EXPECT_EQ(view->frame_size(), c.frame);
        EXPECT_EQ(view->design_size(), (Size{720, 1280}));
        // A refused size leaves the policy as it was, while an accepted one switches it to
        // Stretch.
        EXPECT_EQ(view->policy(), c.bChanged ? ResolutionPolicy::Stretch : ResolutionPolicy::Unset);
        // Stretch scales each axis on its own: 360x800 gives 360/720 = 0.5 and 800/1280 = 0.625,
        // while the initial 405x720 gives 0.5625 on both.
        EXPECT_FLOAT_EQ(view->scale_x(), c.frame.width / 720);
        EXPECT_FLOAT_EQ(view->scale_y(), c.frame.height / 1280);
    }
}

// A window resized by hand keeps the design area's 9:16 shape: the side
// dragged further leads.
TEST(WindowShape, AResizedWindowKeepsTheDesignShape)
{
    struct Case {
        const char* name;
        Size before;
        Size resized;
        Size shaped;
    };
    // The leading side is kept and the other is computed and rounded. For 600x800 the width grew
    // further, so the height is 600 * 1280 / 720 = 1066.7, giving 1067. A size with a zero side
    // comes back unchanged.
    const Case cases[] = {
        {"wider", {405, 720}, {540, 720}, {540, 960}},
        {"taller", {405, 720}, {405, 1000}, {563, 1000}},
        {"both, width further", {405, 720}, {600, 800}, {600, 1067}},
        {"both, height further", {405, 720}, {420, 1200}, {675, 1200}},
        {"already in shape", {405, 720}, {450, 800}, {450, 800}},
        {"nothing to go by", {405, 720}, {0, 800}, {0, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shaped_window_size(c.before, c.resized, {720, 1280}), c.shaped);
    }
}

// On its display the window keeps that shape inside the room it has: the
// side that would overflow gives way, and a start size too big for the
// display shrinks the same way. What comes back is a fixed point, so the
// window's own resize event changes nothing further.
TEST(WindowShape, TheWindowStaysInsideItsDisplay)
{
    struct Case {
        const char* name;
        Size area;
        Size before;
        Size resized;
        Size fitted;
    };
    // The largest 9:16 window here is 562x999: the full height of 1000 would need a width of
    // 562.5, which is rounded down, and the height then follows from 562.
    constexpr Size kDesktop{1920, 1000};
    constexpr Size kStart{405, 720};
    // A drag to 900x600 is led by its width and would become 900x1600. That is too tall for the
    // desktop, so it shrinks to 562x999, whereas an empty area sets no limit and leaves 900x1600.
    const Case cases[] = {
        {"start on a desktop", kDesktop, kStart, kStart, kStart},
        {"start on a short laptop screen", {1366, 650}, kStart, kStart, {365, 649}},
        {"start on a narrow screen", {300, 1000}, kStart, kStart, {300, 533}},
        {"drag wider, room enough", kDesktop, kStart, {540, 720}, {540, 960}},
        {"drag wider than the display is tall", kDesktop, kStart, {900, 600}, {562, 999}},
        {"drag far wider from the largest size", kDesktop, {562, 999}, {1280, 1000}, {562, 999}},
        {"drag taller than the display", kDesktop, kStart, {405, 1400}, {562, 999}},
        {"drag wider than a portrait display", {800, 1800}, kStart, {1000, 900}, {800, 1422}},
        {"drag narrower", kDesktop, kStart, {300, 700}, {300, 533}},
        {"display cannot say", {}, kStart, {900, 600}, {900, 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Size fitted = fitted_window_size(c.before, c.resized, {720, 1280}, c.area);
        EXPECT_EQ(fitted, c.fitted);
        // Feeding the result back as both the old and the new size must return it unchanged;
        // rounding that drifted by a pixel would fail here.
        EXPECT_EQ(fitted_window_size(fitted, fitted, {720, 1280}, c.area), fitted);
    }
}

TEST(ScreenSizeRule, IgnoredWithoutAView)
{
    Director director;
    // The size itself is valid, so the refusal comes from the missing view. The visible size then
    // falls back to 720x1280.
    EXPECT_FALSE(director.apply_screen_size_change(400, 800));
    EXPECT_EQ(director.visible_size(), (Size{720, 1280}));
}

TEST(ViewMapping, PixelsAndDesignUnitsMapBothWays)
{
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        int width;
        int height;
        Vec2 pixel;
        Vec2 world;
    };
    // Pixel y runs down from the top and world y runs up from the bottom. Show-all takes the
    // smaller scale, min(720/720, 640/1280) = 0.5, so the area is 360 pixels wide with bars of 180
    // on each side, and pixel (180, 640) is world (0, 0).
    const std::vector<Case> cases{
        {"stretch, top-left pixel", ResolutionPolicy::Stretch, 405, 720, {0, 0}, {0, 1280}},
        {"stretch, bottom-right pixel", ResolutionPolicy::Stretch, 405, 720, {405, 720}, {720, 0}},
        {"stretch distorts", ResolutionPolicy::Stretch, 720, 640, {360, 320}, {360, 640}},
        {"show-all centres with bars", ResolutionPolicy::ShowAll, 720, 640, {180, 640}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(std::make_unique<testing::RecordingRenderer>(c.width, c.height));
        view.set_design_resolution({720, 1280}, c.policy);
        const Vec2 world = view.pixel_to_world(c.pixel);
        EXPECT_NEAR(world.x, c.world.x, 0.01f);
        EXPECT_NEAR(world.y, c.world.y, 0.01f);
        // A rectangle of zero size has all its corners in one point, so its position can be
        // compared directly with the pixel.
        const PixelRect pixel = view.world_to_pixels({c.world, {0, 0}});
        EXPECT_NEAR(pixel.x, c.pixel.x, 0.01f);
        EXPECT_NEAR(pixel.y, c.pixel.y, 0.01f);
    }
}

using TreeReadingTest = testing::DirectorTest;

TEST_F(TreeReadingTest, NodesAreFoundByTagAndNameAnywhereOnTheScreen)
{
    Node* pPanel = scene().add_child(Node::create());
    pPanel->set_name("panel");
    Node* pDeep = pPanel->add_child(Node::create());
    pDeep->set_tag(42);
    pDeep->set_position(3, 4);
    EXPECT_EQ(director().find_node_by_tag(42), pDeep);
    EXPECT_EQ(director().find_node_by_name("panel"), pPanel);
    // The search includes the running scene itself, not only the nodes below it.
    EXPECT_EQ(director().find_node_by_name("TestScene"), &scene());
    EXPECT_EQ(director().find_node_by_tag(43), nullptr);
    // Each level is indented by two more spaces, and a name or tag is printed only for a node that
    // was given one.
    EXPECT_EQ(director().dump_tree(),
              "Scene name=TestScene pos=(0,0) size=(720,1280) z=0\n"
              "  Node name=panel pos=(0,0) size=(0,0) z=0\n"
              "    Node tag=42 pos=(3,4) size=(0,0) z=0\n");
}

}  // namespace
}  // namespace engine
