#pragma once

#include <istream>
#include <ostream>

// tidemark-uci: the UCI engine on standard input and output.
namespace uci {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;

// Runs the program on its command line (argv[0] the program name): --help
// and --version answer on `out`, a command line it cannot use is reported on
// `err`; with no arguments it speaks UCI, reading `in` line by line until
// quit or the end of input. Returns the exit code.
int run_uci_program(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace uci
