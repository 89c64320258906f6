#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/services/background_work.h"
#include "engine/services/http.h"
#include "script.h"
#include "script_runner.h"
#include "ui/base_popup.h"

namespace {

// A screen that notes every tap and back key it hears, on the offscreen engine.
class ScriptRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::unique_ptr<engine::Scene> scene = engine::Scene::create("Probe");
        engine::TouchListener* touches = scene->add_touch_listener();
        touches->set_began_handler([](engine::Vec2) { return true; });
        // Noted when the touch ends, so a tap command has to see its touch through to be counted.
        touches->set_ended_handler([this](engine::Vec2 location) { taps.push_back(location); });
        scene->add_back_key_listener([this] { ++backKeys; });
        director.run_with_scene(std::move(scene));
    }

    std::string run(const std::string& text, bool bRealtime = false, const tidemark::ScriptLimits& limits = {})
    {
        const tidemark::ParsedScript script = tidemark::parse_script(text);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
        // commands are therefore run even after a parse error.
        EXPECT_EQ(script.error, "");
        return tidemark::run_script(script.commands, director, {bRealtime}, limits);
    }

    // Seconds convert to milliseconds by themselves, so both can be passed. A bool does not
    // convert to a duration, so run(text, true) still picks the overload above.
    std::string run(const std::string& text, std::chrono::milliseconds idleLimit)
    {
        return run(text, false, {idleLimit});
    }

    // Asks for a download that a stand-in answers once frames deliver it;
    // `delivered` turns true then. Returns the HTTP it stands in for.
    static std::unique_ptr<engine::Http> start_download(bool& delivered)
    {
        auto fake = std::make_unique<engine::FakeHttp>();
        fake->serve(kDownload, 200, "{}");
        std::unique_ptr<engine::Http> previous = engine::set_http(std::move(fake));
        engine::http().get(kDownload, [&delivered](const engine::HttpResponse& response) {
            delivered = response.succeeded;
        });
        return previous;
    }
    static constexpr const char* kDownload = "https://cdn.test/moregame/main.json";

    // Seconds of wall-clock time `text` takes to run.
    double timed_run(const std::string& text, bool bRealtime, std::string* pError = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string error = run(text, bRealtime);
        if (pError)
            *pError = error;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    engine::Director director{engine::View::create_offscreen()};
    std::vector<engine::Vec2> taps;
    int backKeys = 0;
};

TEST_F(ScriptRunnerTest, TapsBackKeysAndWaitsReachTheGame)
{
    const std::uint64_t framesBefore = director.frame_count();
    EXPECT_EQ(run("tap 100 200.5\nback\nwait 1\ntap 360 640\n"), "");

    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].x, 100.0f);
    EXPECT_EQ(taps[0].y, 200.5f);
    EXPECT_EQ(taps[1].x, 360.0f);
    EXPECT_EQ(backKeys, 1);
    // All 60 frames come from `wait 1`; the taps and the back key add none.
    EXPECT_EQ(director.frame_count() - framesBefore, 60u);
}

// Real time sets the pace only where another program must keep up: with
// --realtime for every wait, and always for wait-screen.
TEST_F(ScriptRunnerTest, RealtimeWaitsTakeTheirSecondsOfWallClockTime)
{
    std::uint64_t framesBefore = director.frame_count();
    // Half a second is 30 frames in either mode; only the real time differs. The limits of 0.25
    // and 0.45 s leave some slack around it.
    EXPECT_LT(timed_run("wait 0.5\n", false), 0.25);
    EXPECT_EQ(director.frame_count() - framesBefore, 30u);
    framesBefore = director.frame_count();
    EXPECT_GE(timed_run("wait 0.5\n", true), 0.45);
    EXPECT_EQ(director.frame_count() - framesBefore, 30u);
}

TEST_F(ScriptRunnerTest, WaitScreenWaitsForTheScreenOrFailsWithAClearLine)
{
    EXPECT_LT(timed_run("wait-screen Probe 5\n", false), 0.1) << "already there";

    std::string error;
    const double seconds = timed_run("tap 1 1\nwait-screen MenuScene 0.3\ntap 2 2\n", false, &error);
    EXPECT_EQ(error, "2: screen MenuScene not reached after 0.3 s (showing Probe)");
    EXPECT_GE(seconds, 0.28);
    // One tap only: the failed wait ends the script before `tap 2 2`.
    EXPECT_EQ(taps.size(), 1u);

    // A screen switch 20 frames on ends the wait there.
    int frames = 0;
    director.running_scene()->schedule_update([this, &frames](float) {
        // Equality, not >=, so the switch is asked for once. At 60 frames per second, 20 frames
        // take about 0.33 s, which the lower bound of 0.25 s below allows for.
        if (++frames == 20)
            director.replace_scene(engine::Scene::create("MenuScene"));
    });
    const double waited = timed_run("wait-screen MenuScene 5\n", false, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(director.running_screen_name(), "MenuScene");
    EXPECT_GE(waited, 0.25) << "paced at 60 frames per second";
    EXPECT_LT(waited, 2.0);
}

TEST_F(ScriptRunnerTest, WaitTurnOffTheGameScreenFailsWithAClearLine)
{
    std::string error;
    const double seconds = timed_run("tap 1 1\nwait-turn 0.3\ntap 2 2\n", false, &error);
    EXPECT_EQ(error, "2: no turn of this side's after 0.3 s (showing Probe)");
    EXPECT_GE(seconds, 0.28) << "paced at 60 frames per second";
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(ScriptRunnerTest, BackgroundStopsTheGameUntilForeground)
{
    EXPECT_EQ(run("background\n"), "");
    EXPECT_TRUE(director.is_in_background());
    EXPECT_FALSE(director.is_animating());
    // A separate script: the background state belongs to the director and lasts from one run() to
    // the next.
    EXPECT_EQ(run("foreground\n"), "");
    EXPECT_FALSE(director.is_in_background());
    EXPECT_TRUE(director.is_animating());
}

TEST_F(ScriptRunnerTest, QuitEndsTheGameAndTheScript)
{
    // The unknown host entry would give an error if it were reached, so an empty result shows that
    // nothing after `quit` is carried out.
    EXPECT_EQ(run("quit\ntap 1 1\nhost noSuchEntry\n"), "");
    EXPECT_TRUE(director.has_ended());
    EXPECT_TRUE(taps.empty());
}

TEST_F(ScriptRunnerTest, StopsAtTheFirstFailingCommandWithItsLine)
{
    EXPECT_EQ(run("tap 1 1\n\nhost noSuchEntry 1\ntap 2 2\n"), "3: unknown host entry point 'noSuchEntry'");
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(ScriptRunnerTest, WaitIdleWaitsForDownloadsToBeDelivered)
{
    bool delivered = false;
    std::unique_ptr<engine::Http> previous = start_download(delivered);

    EXPECT_EQ(run("wait-idle\n"), "");
    EXPECT_TRUE(delivered);
    EXPECT_EQ(engine::http().pending_requests(), 0);
    engine::set_http(std::move(previous));
}

TEST_F(ScriptRunnerTest, WaitIdleGivesUpOnWorkThatNeverEnds)
{
    engine::begin_background_work();
    EXPECT_EQ(run("wait 0\nwait-idle\n", std::chrono::milliseconds(200)), "2: still busy after 0.2 s");
    engine::end_background_work();
    EXPECT_EQ(run("wait-idle\n"), "");
}

// Offscreen frames run far faster than a search: a limit counted in frames
// would give up on work that ends well inside it.
TEST_F(ScriptRunnerTest, WaitIdleCountsWallClockTimeNotFrames)
{
    engine::begin_background_work();
    // Taken before the worker's second starts, so the wait covers all of it.
    const auto started = std::chrono::steady_clock::now();
    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        engine::end_background_work();
    });
    const std::string error = run("wait-idle\n", std::chrono::seconds(30));
    const auto waited = std::chrono::steady_clock::now() - started;
    worker.join();

    EXPECT_EQ(error, "");
    EXPECT_GE(waited, std::chrono::seconds(1));
}

// Neither a game in the background nor one under a popup takes the computer's
// move, so its work stays counted until the script acts.
TEST_F(ScriptRunnerTest, WaitIdleTakesAPausedOrBackgroundedGameAsIdle)
{
    engine::begin_background_work();
    {
        SCOPED_TRACE("under a popup");
        BasePopup popup;
        // Being in the list is enough to count as a popup here; it is never opened.
        BasePopup::m_pPopupList.push_front(&popup);
        EXPECT_EQ(run("wait-idle\n", std::chrono::seconds(30)), "");
    }
    {
        SCOPED_TRACE("in the background");
        // `foreground` belongs to the script so that the check after this block meets an active
        // game again.
        EXPECT_EQ(run("background\nwait-idle\nforeground\n", std::chrono::seconds(30)), "");
    }
    // The same work holds up an active game, so the two results above came from the popup and the
    // background, not from work that had ended.
    EXPECT_EQ(run("wait-idle\n", std::chrono::milliseconds(100)), "1: still busy after 0.1 s");
    engine::end_background_work();
}

TEST_F(ScriptRunnerTest, WaitIdleStillWaitsForDownloadsUnderAPopup)
{
    bool delivered = false;
    std::unique_ptr<engine::Http> previous = start_download(delivered);
    BasePopup popup;
    BasePopup::m_pPopupList.push_front(&popup);

    EXPECT_EQ(run("wait-idle\n"), "");
    EXPECT_TRUE(delivered);
    engine::set_http(std::move(previous));
}

// Answers and the worker's jobs come back while the game is paused, so a
// paused game still waits for them, unlike for the computer's move.
TEST_F(ScriptRunnerTest, WaitIdleWaitsForDownloadsAndWorkerJobsWhilePaused)
{
    struct Case {
        const char* name;
        bool bPopup;
        const char* script;
    };
    const Case cases[] = {
        {"under a popup", true, "wait-idle\n"},
        {"in the background", false, "background\nwait-idle\nforeground\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool delivered = false;
        std::unique_ptr<engine::Http> previous = start_download(delivered);
        bool checked = false;
        engine::run_in_background([&checked]() -> engine::MainThreadTask { return [&checked] { checked = true; }; });
        BasePopup popup;
        if (c.bPopup)
            BasePopup::m_pPopupList.push_front(&popup);

        EXPECT_EQ(run(c.script, std::chrono::seconds(30)), "");
        EXPECT_TRUE(delivered);
        EXPECT_TRUE(checked);
        engine::set_http(std::move(previous));
    }
}

}  // namespace
