#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "script.h"

namespace engine {
class Director;
}

namespace tidemark {

struct ScriptPace {
    // Frames at 60 per second of real time instead of as fast as they run.
    bool bRealtime = false;
};

struct ScriptLimits {
    // Wall-clock time a wait-idle allows before it reports the game as stuck.
    std::chrono::milliseconds idleLimit = std::chrono::seconds(120);
};

// Plays `commands` on `director`, stepping game time only where a command
// says so; every frame also takes the output's events, so a quit asked by
// the system (SIGINT, SIGTERM) ends the script as "quit" does. wait-screen
// and wait-turn always run at real-time pace: another program (the room
// service, the other player) sets what they wait for. Stops at "quit", when the application ends, or at
// the first command that fails; returns "LINE: reason" for that one, else an
// empty text.
std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director,
                       ScriptPace pace = {}, const ScriptLimits& limits = {});

// What wait-turn waits for: the game on screen takes this side's move, or
// will take no more (its result is in).
bool awaits_player(const engine::Director& director);

}  // namespace tidemark
