#pragma once

#include <string>
#include <vector>

#include "script.h"

namespace engine {
class Director;
}

namespace tidemark {

// Plays `commands` on `director`, stepping game time only where a command
// says so. Stops at "quit", when the application ends, or at the first
// command that fails; returns "LINE: reason" for that one, else an empty text.
std::string run_script(const std::vector<ScriptCommand>& commands, engine::Director& director);

}  // namespace tidemark
