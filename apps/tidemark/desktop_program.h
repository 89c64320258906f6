#pragma once

#include <span>
#include <string_view>

#include "program_options.h"

namespace tidemark {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Who hosts the game.
enum class HostKind {
    // The desktop program's own host: toasts drawn in the window, links
    // printed, the device's reports made from the command line.
    Desktop,
    // The host already installed: a Java host that loaded libtidemark.so,
    // which shows toasts and makes its reports itself.
    Installed,
};

// The application loop the desktop program and a phone's SDL_main share:
// runs the game as `options` say until it ends (or its script does) and
// returns the process exit code. The platform's writable directory, where
// it has one, wins over the options'. Problems are reported on standard
// error.
int run_program(const ProgramOptions& options, HostKind host);

// The same from the arguments after the program name: --help and --version
// are answered, bad flags reported (kExitUsage).
int run_command_line(std::span<const std::string_view> args, HostKind host);

}  // namespace tidemark
