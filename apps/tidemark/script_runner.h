#pragma once

#include <string>
#include <vector>

#include "script.h"

namespace engine {
class Director;
}

namespace tidemark {

// Plays `commands` on `director`, stepping game time only where a command
// says so: as fast as it can, or, with `bRealtime`, at 60 frames per second
// of wall-clock time (a game against another program keeps pace with it).
// wait-screen always runs in wall-clock time. Stops at "quit", when the
// application ends, or at the first command that fails; returns
// "LINE: reason" for that one, else an empty text.
std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director,
                       bool bRealtime = false);

}  // namespace tidemark
