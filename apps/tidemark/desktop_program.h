#pragma once

#include "program_options.h"

namespace tidemark {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs the game as `options` say until it ends (or its script does) and
// returns the process exit code. Problems are reported on standard error.
int run_desktop_program(const ProgramOptions& options);

}  // namespace tidemark
