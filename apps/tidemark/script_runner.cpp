#include "script_runner.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/director.h"
#include "engine/services/background_work.h"
#include "engine/services/http.h"
#include "host_entry_points.h"

namespace tidemark {
namespace {

// Game time a wait-idle allows before it reports the game as stuck.
constexpr float kIdleLimitSeconds = 120.0f;

bool is_idle()
{
    return engine::http().pending_requests() == 0 && engine::background_work_in_progress() == 0;
}

// Turns the director's live frames, at real-time pace when asked.
class FrameClock {
public:
    FrameClock(engine::Director& director, ScriptPace pace) : m_Director(director), m_Pace(pace) {}

    // False once the application has ended.
    bool next_frame()
    {
        if (m_Director.has_ended())
            return false;
        m_Director.live_frame();
        if (m_Pace.bRealtime) {
            m_Deadline += std::chrono::duration_cast<Clock::duration>(kFrameLength);
            std::this_thread::sleep_until(m_Deadline);
        }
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

    engine::Director& m_Director;
    ScriptPace m_Pace;
    Clock::time_point m_Deadline = Clock::now();
};

std::string wait_until_idle(FrameClock& clock)
{
    for (float waited = 0.0f; waited < kIdleLimitSeconds; waited += engine::Director::kFrameSeconds) {
        if (is_idle() || !clock.next_frame())
            return {};
    }
    return is_idle() ? std::string() : "still busy after " + std::to_string(static_cast<int>(kIdleLimitSeconds)) + " s";
}

// Carries out one command; returns why it failed, or an empty text.
std::string run_command(const ScriptCommand& command, engine::Director& director, FrameClock& clock)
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
        return wait_until_idle(clock);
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

std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director, ScriptPace pace)
{
    FrameClock clock(director, pace);
    for (const ScriptCommand& command : commands) {
        director.poll_events();
        if (director.has_ended())
            return {};
        const std::string error = run_command(command, director, clock);
        if (!error.empty())
            return std::to_string(command.line) + ": " + error;
    }
    return {};
}

}  // namespace tidemark
