// The desktop program's --script files.
#include <cmath>

#include "fuzz_support.h"
#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tidemark::ParsedScript script = tidemark::parse_script(fuzzing::as_text(data, size));
    // Whatever was read carries numbers the engine can step and tap with.
    int previousLine = 0;
    for (const tidemark::ScriptCommand& command : script.commands) {
        if (command.line <= previousLine || !std::isfinite(command.x) || !std::isfinite(command.y) ||
            !std::isfinite(command.seconds))
            __builtin_trap();
        previousLine = command.line;
    }
    return 0;
}
