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

// Game time a wait-idle allows before it reports the game as stuck.
constexpr float kIdleLimitSeconds = 120.0f;

bool is_idle()
{
    return engine::http().pending_requests() == 0 && engine::background_work_in_progress() == 0;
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

std::string wait_until_idle(FrameClock& clock)
{
    const auto frame = std::chrono::duration<float>(engine::Director::kFrameSeconds);
    for (float waited = 0.0f; waited < kIdleLimitSeconds; waited += engine::Director::kFrameSeconds) {
        if (is_idle() || !clock.next_frame())
            return {};
        // Downloads take real time: pace the frames to it meanwhile, or the
        // limit would pass in game time long before any answer came.
        if (engine::http().pending_requests() > 0)
            std::this_thread::sleep_for(frame);
    }
    return is_idle() ? std::string() : "still busy after " + std::to_string(static_cast<int>(kIdleLimitSeconds)) + " s";
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Runs paced frames until `screen` is the running one, at most `seconds`
// of wall-clock time.
std::string wait_for_screen(FrameClock& clock, const std::string& screen, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    engine::Director& director = clock.director();
    while (director.running_screen_name() != screen) {
        if (Clock::now() >= deadline)
            return "screen " + screen + " not reached after " + seconds_text(seconds) + " s (showing " +
                   director.running_screen_name() + ")";
        if (!clock.next_frame(true))
            return {};
    }
    return {};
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
    case ScriptAction::WaitScreen:
        return wait_for_screen(clock, command.name, command.seconds);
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
