#include "script_runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/core/director.h"
#include "engine/services/background_work.h"
#include "engine/services/http.h"
#include "host_entry_points.h"

namespace tidemark {
namespace {

using Clock = std::chrono::steady_clock;

// Game time a wait-idle allows before it reports the game as stuck.
constexpr float kIdleLimitSeconds = 120.0f;
constexpr auto kFramePeriod = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(engine::Director::kFrameSeconds));
// Paced frames further behind than this give up catching up.
constexpr auto kLongestCatchUp = std::chrono::seconds(2);

bool is_idle()
{
    return engine::http().pending_requests() == 0 && engine::background_work_in_progress() == 0;
}

// Steps the director's frames, each one at once or on its own 1/60 s of
// wall-clock time. Paced frames keep to a fixed schedule, as a window's loop
// does: frames that fall behind run without pause until they catch up, so
// game time keeps step with the clock of another program.
class FrameStepper {
public:
    FrameStepper(engine::Director& director, bool bRealtime) : m_Director(director), m_bRealtime(bRealtime) {}

    engine::Director& director() { return m_Director; }

    void step(bool bPaced)
    {
        if (bPaced || m_bRealtime)
            wait_for_next_frame();
        else
            m_bOnSchedule = false;
        m_Director.step_frame();
    }

    void step_seconds(double seconds)
    {
        const long frames = std::lround(seconds / engine::Director::kFrameSeconds);
        for (long frame = 0; frame < frames && !m_Director.has_ended(); ++frame)
            step(false);
    }

private:
    void wait_for_next_frame()
    {
        const Clock::time_point now = Clock::now();
        // A schedule starts afresh after unpaced frames or a long stall.
        if (!m_bOnSchedule || now - m_NextFrame > kLongestCatchUp)
            m_NextFrame = now;
        m_bOnSchedule = true;
        m_NextFrame += kFramePeriod;
        std::this_thread::sleep_until(m_NextFrame);
    }

    engine::Director& m_Director;
    bool m_bRealtime;
    bool m_bOnSchedule = false;
    Clock::time_point m_NextFrame;
};

std::string wait_until_idle(FrameStepper& frames)
{
    for (float waited = 0.0f; waited < kIdleLimitSeconds; waited += engine::Director::kFrameSeconds) {
        if (is_idle())
            return {};
        frames.step(false);
    }
    return is_idle() ? std::string() : "still busy after " + std::to_string(static_cast<int>(kIdleLimitSeconds)) + " s";
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Steps paced frames until `screen` runs; another program (the room
// service, the other player) sets the pace.
std::string wait_for_screen(FrameStepper& frames, const std::string& screen, double seconds)
{
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (frames.director().running_screen_name() != screen) {
        if (Clock::now() >= deadline || frames.director().has_ended())
            return "screen " + screen + " not reached after " + seconds_text(seconds) + " s (showing " +
                   frames.director().running_screen_name() + ")";
        frames.step(true);
    }
    return {};
}

// Carries out one command; returns why it failed, or an empty text.
std::string run_command(const ScriptCommand& command, FrameStepper& frames)
{
    engine::Director& director = frames.director();
    switch (command.action) {
    case ScriptAction::Tap:
        director.tap({command.x, command.y});
        return {};
    case ScriptAction::Back:
        director.back_key();
        return {};
    case ScriptAction::Wait:
        frames.step_seconds(command.seconds);
        return {};
    case ScriptAction::WaitIdle:
        return wait_until_idle(frames);
    case ScriptAction::WaitScreen:
        return wait_for_screen(frames, command.name, command.seconds);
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

std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director, bool bRealtime)
{
    FrameStepper frames(director, bRealtime);
    for (const ScriptCommand& command : commands) {
        if (director.has_ended())
            return {};
        const std::string error = run_command(command, frames);
        if (!error.empty())
            return std::to_string(command.line) + ": " + error;
    }
    return {};
}

}  // namespace tidemark
