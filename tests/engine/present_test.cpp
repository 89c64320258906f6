#include <gtest/gtest.h>

#include <memory>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine_fixture.h"

namespace engine {
namespace {

// A window's output: frames are shown (and counted) when they end.
class CountingWindow final : public testing::RecordingRenderer {
public:
    using RecordingRenderer::RecordingRenderer;

    bool presents() const override { return true; }
    void end_frame() override { ++nShown; }

    int nShown = 0;
};

// A live loop draws and shows a frame only when it would look different
// from the one on screen.
class PresentTest : public testing::DirectorTest {
protected:
    PresentTest() : testing::DirectorTest(make_view())
    {
        m_pLayer = scene().add_child(ColorLayer::create({10, 20, 30, 255}, {100, 100}));
    }

    CountingWindow& window() { return static_cast<CountingWindow&>(director().view()->renderer()); }

    // Frames shown by `count` turns of the live loop.
    int shown_by(int count)
    {
        const int before = window().nShown;
        for (int i = 0; i < count; ++i)
            director().live_frame();
        return window().nShown - before;
    }

    ColorLayer* m_pLayer = nullptr;

private:
    static std::unique_ptr<View> make_view()
    {
        auto view = std::make_unique<View>(std::make_unique<CountingWindow>(360, 640));
        view->set_design_resolution(View::kDefaultDesignSize, ResolutionPolicy::Stretch);
        return view;
    }
};

TEST_F(PresentTest, AStillScreenIsShownOnce)
{
    EXPECT_EQ(shown_by(1), 1);
    EXPECT_EQ(shown_by(30), 0);
    EXPECT_EQ(director().frame_count(), 31u) << "game time runs on all the same";
}

TEST_F(PresentTest, EachChangeIsShownOnceAndASameValueIsNoChange)
{
    shown_by(1);
    m_pLayer->set_position(5, 5);
    EXPECT_EQ(shown_by(10), 1);
    m_pLayer->set_position(5, 5);
    m_pLayer->set_opacity(m_pLayer->opacity());
    EXPECT_EQ(shown_by(10), 0);
    m_pLayer->set_visible(false);
    EXPECT_EQ(shown_by(10), 1);
}

TEST_F(PresentTest, ARunningActionIsShownEveryFrame)
{
    shown_by(1);
    m_pLayer->run_action(move_by(0.5f, {300, 0}));
    EXPECT_EQ(shown_by(30), 30);
    EXPECT_EQ(shown_by(10), 0) << "the action ended";
}

// After a screenshot or an uncovered window what is on screen is not known.
TEST_F(PresentTest, AScreenshotOrTheBackgroundShowsTheNextFrameAgain)
{
    shown_by(1);
    director().save_screenshot("/nonexistent/shot.png");
    const int afterShot = window().nShown;
    EXPECT_EQ(shown_by(5), 1);
    EXPECT_GE(afterShot, 1);
    director().enter_background();
    EXPECT_EQ(shown_by(5), 0) << "nothing is drawn in the background";
    director().enter_foreground();
    EXPECT_EQ(shown_by(5), 1);
}

}  // namespace
}  // namespace engine
