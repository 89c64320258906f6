#include "script_runner.h"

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

std::string wait_until_idle(engine::Director& director)
{
    for (float waited = 0.0f; waited < kIdleLimitSeconds; waited += engine::Director::kFrameSeconds) {
        if (is_idle())
            return {};
        director.step_frame();
    }
    return is_idle() ? std::string() : "still busy after " + std::to_string(static_cast<int>(kIdleLimitSeconds)) + " s";
}

// Carries out one command; returns why it failed, or an empty text.
std::string run_command(const ScriptCommand& command, engine::Director& director)
{
    switch (command.action) {
    case ScriptAction::Tap:
        director.tap({command.x, command.y});
        return {};
    case ScriptAction::Back:
        director.back_key();
        return {};
    case ScriptAction::Wait:
        director.step_seconds(static_cast<float>(command.seconds));
        return {};
    case ScriptAction::WaitIdle:
        return wait_until_idle(director);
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

std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director)
{
    for (const ScriptCommand& command : commands) {
        if (director.has_ended())
            return {};
        const std::string error = run_command(command, director);
        if (!error.empty())
            return std::to_string(command.line) + ": " + error;
    }
    return {};
}

}  // namespace tidemark
