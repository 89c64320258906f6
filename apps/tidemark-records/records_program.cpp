/*
 * Runs the two commands, list and export, over record state that the game's own file functions
 * keep. run_records_program parses the flags, settles the data directory, opens it read-only and
 * reads the slot names before either command asks about a slot. Both commands then work one slot
 * at a time: giboRead loads a record and replay_loaded_record replays whatever was loaded last, so
 * the two calls must stay paired and in that order. Users see slots from 1, the file functions
 * take them from 0.
 */
#include "records_program.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "chess/mchess.h"
#include "pgn.h"
#include "record_replay.h"
#include "state/gibo_files.h"
#include "state/save_files.h"

namespace records {
namespace {

constexpr const char* kProgram = "tidemark-records";

// Both members may stay empty after parsing: no directory means the environment decides, and no
// slots means that export takes every used one.
struct Command {
    std::string dataDirectory;
    std::vector<int> slots;  // numbered 1-50 as the game's record list shows them
};

struct ListRow {
    std::string slot;
    std::string saved;
    std::string colour;
    std::string opponent;
    std::string result;
    std::string moves;
};

std::string row(const ListRow& r)
{
    char text[256];
    // The widths are minimums, so a longer value pushes the rest of its row to the right: the 28
    // characters of the missing-file text move the last two columns by 8. snprintf cuts the row at
    // 255 characters.
    std::snprintf(text, sizeof text, "%4s  %-16s  %-6s  %-20s  %-10s  %5s\n", r.slot.c_str(), r.saved.c_str(),
                  r.colour.c_str(), r.opponent.c_str(), r.result.c_str(), r.moves.c_str());
    return text;
}

// "Class 9, KR", or the class alone when no country is stored.
std::string opponent_text(const ReplayedRecord& record)
{
    const std::string name = class_name(record.m_nOpponentClass);
    return record.m_strOpponentCountry.empty() ? name : name + ", " + record.m_strOpponentCountry;
}

// Moves as a chess player counts them: a move of each side is one.
std::string move_count(const ReplayedRecord& record)
{
    // Adding 1 rounds up, so a game ending on White's move counts it: 5 plies give 3 moves, 4 give
    // 2.
    return std::to_string((record.m_moves.size() + 1) / 2);
}

std::vector<int> used_slots()
{
    std::vector<int> slots;
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot) {
        if (isGiboSlotUsed(slot))
            slots.push_back(slot + 1);
    }
    return slots;
}

int list_records(std::ostream& out)
{
    const std::vector<int> slots = used_slots();
    if (slots.empty()) {
        // An empty directory is a normal answer for a listing, so it goes to out and the exit code
        // stays 0.
        out << "No saved game records in " << saveDirectory() << "\n";
        return kExitOk;
    }
    out << row({"slot", "saved", "colour", "opponent", "result", "moves"});
    for (const int number : slots) {
        const int slot = number - 1;
        const std::string saved = saved_at_text(saved_at(giboSlotName(slot)));
        // A slot can be marked as used while its file does not load. It still gets a row, and the
        // listing goes on with exit code 0, unlike in export_records.
        if (!giboRead(slot)) {
            out << row({std::to_string(number), saved, "-", "(the record file is missing)", "-", "-"});
            continue;
        }
        const ReplayedRecord record = replay_loaded_record();
        out << row({std::to_string(number), saved, color_word(record.m_nPlayerColor), opponent_text(record),
                    player_outcome(record), move_count(record)});
    }
    return kExitOk;
}

int export_records(const std::vector<int>& requested, std::ostream& out, std::ostream& err)
{
    // Slots asked for are exported in the order given, and one named twice is written twice.
    const std::vector<int> slots = requested.empty() ? used_slots() : requested;
    int status = kExitOk;
    for (const int number : slots) {
        const int slot = number - 1;
        if (!isGiboSlotUsed(slot)) {
            err << kProgram << ": slot " << number << " holds no record\n";
            // One bad slot does not stop the rest: for slots 3 and 7 with 3 unused, game 7 is
            // still written, and the exit code is kExitFailure.
            status = kExitFailure;
            continue;
        }
        if (!giboRead(slot)) {
            err << kProgram << ": the record file of slot " << number << " cannot be read\n";
            status = kExitFailure;
            continue;
        }
        out << pgn_game(replay_loaded_record(), giboSlotName(slot));
    }
    return status;
}

}  // namespace

int run_records_program(int argc, const char* const* argv, const tidemark::EnvironmentLookup& environment,
                        std::ostream& out, std::ostream& err)
{
    CLI::App app{"Lists the game records Tidemark has saved and exports them as PGN.", kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + TIDEMARK_VERSION);
    Command command;
    app.add_option("--data-dir", command.dataDirectory, "where the game keeps its saves (default $XDG_DATA_HOME/tidemark)")
        ->type_name("DIR");
    // Exactly one command gets through, which is why the last line may take "not list" to mean
    // export.
    app.require_subcommand(1, 1);
    app.fallthrough();  // --data-dir also after the command
    CLI::App* list = app.add_subcommand("list", "one line per saved record: slot, when it was saved, your colour, the opponent's class and country, your result, moves");
    CLI::App* exported = app.add_subcommand("export", "the records in SLOTs (1-50), or all of them, as PGN on standard output");
    exported->add_option("SLOT", command.slots, "record slots as the game numbers them")
        ->check(CLI::Range(1, GIBO_SLOT_COUNT));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version, for which exit returns 0; its various error
        // codes all become kExitUsage.
        return app.exit(error, out, err) == 0 ? kExitOk : kExitUsage;
    }
    if (command.dataDirectory.empty())
        command.dataDirectory = tidemark::default_data_directory(environment);
    if (command.dataDirectory.empty()) {
        err << kProgram << ": no data directory: set --data-dir, $XDG_DATA_HOME or $HOME\n";
        return kExitUsage;
    }
    // Listing and exporting leave the game's files exactly as they were.
    setSaveDirectory(command.dataDirectory, SaveAccess::ReadOnly);
    giboNameRead();
    return list->parsed() ? list_records(out) : export_records(command.slots, out, err);
}

}  // namespace records
