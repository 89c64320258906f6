#pragma once

#include <ostream>

#include "program_paths.h"

// tidemark-records: lists the saved game records of a data directory and
// exports them as PGN.
namespace records {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a slot asked for could not be exported
inline constexpr int kExitUsage = 2;

// Runs the program on its command line (argv[0] the program name), writing
// the listing or the PGN to `out` and problems to `err`; returns the exit code.
int run_records_program(int argc, const char* const* argv, const tidemark::EnvironmentLookup& environment,
                        std::ostream& out, std::ostream& err);

}  // namespace records
