#include "uci_program.h"

#include <CLI/CLI.hpp>

#include <string>

#include "uci_session.h"

namespace uci {
namespace {

constexpr const char* kProgram = "tidemark-uci";
constexpr const char* kDescription =
    "Tidemark's chess core and computer opponent as a UCI engine: add it to a chess\n"
    "GUI, or type UCI commands on standard input. Started without arguments it\n"
    "speaks UCI until quit or the end of input.";
// What a GUI's engine dialog shows and what a score means: the page a GUI
// user reads.
constexpr const char* kEngineNotes =
    "UCI options:\n"
    "  Level 1-5                the computer's strength, the game's five levels\n"
    "                           (default 1)\n"
    "  Bottom auto|white|black  which colour the engine's board has at the bottom\n"
    "                           (default auto: the side not to move)\n"
    "  Threads 0-4              threads the computer searches on (default 0: the\n"
    "                           machine's cores, at most 4)\n"
    "\n"
    "Besides the standard commands: go depth N (1-8 plies instead of the level's),\n"
    "go movetime MS, go perft N (1-8) and d (the board and its FEN). wtime, btime,\n"
    "winc, binc and movestogo are read and ignored: the level decides the time.\n"
    "\n"
    "Scores are from the side to move's view. Tidemark's pawn is worth 200, so\n"
    "score cp is half of Tidemark's own value; a king capture the search sees is\n"
    "score mate N, N in moves (negative when the side to move is mated).";

// Lines are read while a go runs, so stop and quit take effect at once.
int speak_uci(std::istream& in, std::ostream& out)
{
    UciSession session(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!session.handle_line(line))
            return kExitOk;
    }
    // The end of input is no stop: a go still running answers in full.
    session.wait_for_go();
    return kExitOk;
}

}  // namespace

int run_uci_program(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app{kDescription, kProgram};
    app.footer(kEngineNotes);
    app.set_version_flag("--version", std::string(kProgram) + " " + TIDEMARK_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err) == 0 ? kExitOk : kExitUsage;
    }
    return speak_uci(in, out);
}

}  // namespace uci
