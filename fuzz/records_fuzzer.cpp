// A game record file of any length and content, read into its slot and
// replayed through the chess core into PGN, as tidemark-records does.
#include "fuzz_support.h"
#include "pgn.h"
#include "record_replay.h"
#include "state/gibo_files.h"

namespace {

constexpr int kSlot = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    fuzzing::write_save_file(GIBO_FILE_PREFIX + std::to_string(kSlot) + ".dat", {data, size});
    if (!giboRead(kSlot))
        return 0;
    for (int ply = 0; ply < giboPlyCount(); ++ply)
        isValidGiboPly(ply);
    const records::ReplayedRecord record = records::replay_loaded_record();
    records::pgn_game(record, giboSlotName(kSlot));
    return 0;
}
