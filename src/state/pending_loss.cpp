/*
 * Writes a small mark when an online game starts, holding a magic word and the number of games
 * booked so far. The later check compares that number with the current counters, so the saved
 * statistics must be loaded before it is asked.
 */
#include "state/pending_loss.h"

#include <array>
#include <cstddef>
#include <string>

#include "state/byte_file.h"
#include "state/save_files.h"
#include "state/save_writes.h"
#include "state/shared_state.h"

namespace {

// A magic word, then the booked-games count, both little-endian.
constexpr std::int32_t PENDING_MAGIC = 0x4c4e4450;  // "PDNL"
constexpr int PENDING_FILE_SIZE = 8;
constexpr int MAGIC_OFFSET = 0;
constexpr int COUNT_OFFSET = 4;

std::string pendingPath()
{
    const std::string& directory = saveDirectory();
    return directory.empty() ? std::string() : directory + PENDING_LOSS_FILE_NAME;
}

std::int32_t bookedOnlineGames()
{
    // Adding in 64 bits avoids signed overflow. The mask keeps the low 31 bits, so 2147483648
    // becomes 0 both when marking and when checking, and the two still match.
    const long long total = static_cast<long long>(ex_nPlayer1Win) + ex_nPlayer1Lose + ex_nPlayer1Draw;
    return static_cast<std::int32_t>(total & 0x7fffffff);
}

}  // namespace

bool markOnlineGamePending()
{
    std::array<std::int8_t, PENDING_FILE_SIZE> record{};
    putInt32LE(record, MAGIC_OFFSET, PENDING_MAGIC);
    putInt32LE(record, COUNT_OFFSET, bookedOnlineGames());
    return writeSaveFile(pendingPath(), std::as_bytes(std::span(record)));
}

bool clearOnlineGamePending()
{
    const std::string path = pendingPath();
    return !path.empty() && removeSaveFile(path);
}

bool isOnlineGameLeftUnbooked()
{
    std::array<std::int8_t, PENDING_FILE_SIZE> record{};
    if (!readSaveFile(pendingPath(), std::as_writable_bytes(std::span(record))))
        return false;
    return getInt32LE(record, MAGIC_OFFSET) == PENDING_MAGIC && getInt32LE(record, COUNT_OFFSET) == bookedOnlineGames();
}
