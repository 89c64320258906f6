// How a phone's host starts the game: SDL's Java glue (SDLActivity, which the
// host's activity extends) loads this library and calls SDL_main on the
// engine's thread. It runs the desktop program's loop with the Java host that
// loading the library installed, and takes the desktop program's flags, so a
// desktop JVM can run it offscreen from a script.
#include <string_view>
#include <vector>

#include "desktop_program.h"
#include "engine/services/platform.h"

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[])
{
    engine::begin_platform_main();
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tidemark::run_command_line(args, tidemark::HostKind::Installed);
}
