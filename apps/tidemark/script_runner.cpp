#include "script_runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/core/director.h"
#include "engine/services/background_work.h"
#include "engine/services/http.h"
#include "game/game_scene.h"
#include "host_entry_points.h"
#include "ui/base_popup.h"

namespace tidemark {
namespace {

// A search runs on its own thread at its own pace, however fast offscreen
// frames go: how long wait-idle waits for one is wall-clock time, and
// unpaced frames leave the worker a core.
constexpr auto kIdleFramePause = std::chrono::milliseconds(1);
constexpr auto kDownloadFramePause = std::chrono::duration<float>(engine::Director::kFrameSeconds);

// A game in the background steps no frames, and one under a popup takes no
// computer move; waiting on its search would wait for ever, and nothing
// changes until the script acts.
bool is_paused(const engine::Director& director)
{
    return director.is_in_background() || BasePopup::getPopupCount() > 0;
}

bool is_idle(const engine::Director& director)
{
    // Answers and the worker's jobs come back even while the game is paused.
    if (engine::http().pending_requests() != 0 || engine::background_jobs_in_flight() != 0)
        return false;
    return engine::background_work_in_progress() == 0 || is_paused(director);
}

// Turns the director's live frames, at real-time pace when asked. Paced
// frames keep to a fixed schedule, as a window's loop does: frames that fall
// behind run without pause until they catch up, so game time keeps step with
// the clock of another program.
class FrameClock {
public:
    FrameClock(engine::Director& director, ScriptPace pace) : m_Director(director), m_Pace(pace) {}

    engine::Director& director() { return m_Director; }

    // False once the application has ended. `bPaced` paces this frame even
    // without real-time pace.
    bool next_frame(bool bPaced = false)
    {
        if (m_Director.has_ended())
            return false;
        m_Director.live_frame();
        if (bPaced || m_Pace.bRealtime)
            wait_for_deadline();
        else
            m_bOnSchedule = false;
        return !m_Director.has_ended();
    }

    void run_seconds(double seconds)
    {
        const auto frames = std::lround(seconds / engine::Director::kFrameSeconds);
        for (long i = 0; i < frames && next_frame(); ++i) {
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::duration<double> kFrameLength{engine::Director::kFrameSeconds};
    // Further behind than this, a schedule gives up catching up.
    static constexpr std::chrono::seconds kLongestCatchUp{2};

    void wait_for_deadline()
    {
        const Clock::time_point now = Clock::now();
        // A schedule starts afresh after unpaced frames or a long stall.
        if (!m_bOnSchedule || now - m_Deadline > kLongestCatchUp)
            m_Deadline = now;
        m_bOnSchedule = true;
        m_Deadline += std::chrono::duration_cast<Clock::duration>(kFrameLength);
        std::this_thread::sleep_until(m_Deadline);
    }

    engine::Director& m_Director;
    ScriptPace m_Pace;
    bool m_bOnSchedule = false;
    Clock::time_point m_Deadline = Clock::now();
};

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string wait_until_idle(FrameClock& clock, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!is_idle(clock.director())) {
        if (std::chrono::steady_clock::now() >= deadline)
            return "still busy after " + seconds_text(std::chrono::duration<double>(limit).count()) + " s";
        if (!clock.next_frame())
            return {};
        // Downloads take real time: frames keep to it meanwhile, as the
        // transfers' own time-outs do.
        const bool bDownloading = engine::http().pending_requests() > 0;
        std::this_thread::sleep_for(bDownloading ? kDownloadFramePause : kIdleFramePause);
    }
    return {};
}

// Runs paced frames until `bReached()`, at most `seconds` of wall-clock
// time; `missed()` says what was not reached.
template <typename Reached, typename Missed>
std::string wait_until(FrameClock& clock, double seconds, Reached bReached, Missed missed)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!bReached()) {
        if (Clock::now() >= deadline)
            return missed() + " after " + seconds_text(seconds) + " s (showing " +
                   clock.director().running_screen_name() + ")";
        if (!clock.next_frame(true))
            return {};
    }
    return {};
}

std::string wait_for_screen(FrameClock& clock, const std::string& screen, double seconds)
{
    const engine::Director& director = clock.director();
    return wait_until(
        clock, seconds, [&] { return director.running_screen_name() == screen; },
        [&] { return "screen " + screen + " not reached"; });
}

const GameScene* running_game(const engine::Director& director)
{
    const engine::Scene* pScene = director.running_scene();
    if (!pScene || pScene->children().empty())
        return nullptr;
    const engine::Node* pLayer = pScene->children().front().get();
    return director.running_screen_name() == GameScene::SCENE_NAME ? static_cast<const GameScene*>(pLayer) : nullptr;
}

// Until the other side's move has landed, or nothing more will.
std::string wait_for_turn(FrameClock& clock, double seconds)
{
    const engine::Director& director = clock.director();
    return wait_until(
        clock, seconds, [&] { return awaits_player(director); }, [] { return std::string("no turn of this side's"); });
}

// Carries out one command; returns why it failed, or an empty text.
std::string run_command(const ScriptCommand& command, engine::Director& director, FrameClock& clock,
                        const ScriptLimits& limits)
{
    switch (command.action) {
    case ScriptAction::Tap:
        director.tap({command.x, command.y});
        return {};
    case ScriptAction::Back:
        director.back_key();
        return {};
    case ScriptAction::Wait:
        clock.run_seconds(command.seconds);
        return {};
    case ScriptAction::WaitIdle:
        return wait_until_idle(clock, limits.idleLimit);
    case ScriptAction::WaitScreen:
        return wait_for_screen(clock, command.name, command.seconds);
    case ScriptAction::WaitTurn:
        return wait_for_turn(clock, command.seconds);
    case ScriptAction::Background:
        director.enter_background();
        return {};
    case ScriptAction::Foreground:
        director.enter_foreground();
        return {};
    case ScriptAction::Host:
        return call_host_entry_point(command.name, command.args);
    case ScriptAction::Screenshot:
        return director.save_screenshot(command.name) ? std::string() : "cannot write " + command.name;
    case ScriptAction::Quit:
        director.end();
        return {};
    }
    return "unhandled command";
}

}  // namespace

std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director, ScriptPace pace,
                       const ScriptLimits& limits)
{
    FrameClock clock(director, pace);
    for (const ScriptCommand& command : commands) {
        director.poll_events();
        if (director.has_ended())
            return {};
        const std::string error = run_command(command, director, clock, limits);
        if (!error.empty())
            return std::to_string(command.line) + ": " + error;
    }
    return {};
}

bool awaits_player(const engine::Director& director)
{
    const GameScene* pGame = running_game(director);
    return pGame && pGame->awaits_player();
}

}  // namespace tidemark
