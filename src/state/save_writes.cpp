/*
 * Reads, replaces and removes whole files, and keeps the contents of failed writes in a map by
 * path. A write drops what was kept for its own path, retries the others, then tries the new
 * contents and keeps them if that fails. A read looks in the map before the disk, so the game sees
 * its latest data even when the disk is behind.
 */
#include "state/save_writes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string_view>

#include "engine/services/event_log.h"
#include "engine/services/files.h"

namespace {

struct SaveWrites {
    SaveAccess access = SaveAccess::ReadWrite;
    // Contents that could not be written, by path.
    std::map<std::string, std::string> failed;
    std::function<void()> listener;
};

SaveWrites& save_writes()
{
    static SaveWrites writes;
    return writes;
}

std::string_view as_text(std::span<const std::byte> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool write_now(const std::string& path, std::string_view contents)
{
    // With read-only access this fails before reaching the disk, yet writeSaveFile still keeps the
    // contents, so later reads return them.
    return save_writes().access == SaveAccess::ReadWrite && engine::write_file_atomically(path, contents);
}

void note_failure(const std::string& path, std::string contents)
{
    SaveWrites& writes = save_writes();
    // Taken before the insert, after which the map is never empty.
    const bool bFirst = writes.failed.empty();
    writes.failed.insert_or_assign(path, std::move(contents));
    engine::log_warning("could not save " + path + "; kept in memory to be written again");
    if (bFirst && writes.listener)
        writes.listener();
}

// A damaged file is kept as it was found, for whoever looks into the loss.
void note_damaged(const std::string& path, std::string_view contents, std::size_t recordSize)
{
    const bool bKeepCopy = save_writes().access == SaveAccess::ReadWrite;
    const std::string copy = path + DAMAGED_COPY_SUFFIX;
    engine::log_warning(path + " holds " + std::to_string(contents.size()) + " of its " + std::to_string(recordSize) +
                        " bytes; read as far as it goes" + (bKeepCopy ? ", a copy kept as " + copy : ""));
    if (bKeepCopy && !engine::write_file_atomically(copy, contents))
        engine::log_warning("could not keep a copy of the damaged " + path);
}

}  // namespace

void setSaveAccess(SaveAccess access)
{
    SaveWrites& writes = save_writes();
    writes.access = access;
    writes.failed.clear();
}

bool readSaveFile(const std::string& path, std::span<std::byte> record)
{
    if (path.empty())
        return false;
    const auto& failed = save_writes().failed;
    const auto kept = failed.find(path);
    const std::optional<std::string> contents =
        kept != failed.end() ? std::optional(kept->second) : engine::read_file(path, record.size());
    if (!contents)
        return false;
    const auto* first = reinterpret_cast<const std::byte*>(contents->data());
    // Kept contents may be longer than the record and a file may be shorter, so the smaller size
    // bounds the copy: 5 bytes read into a 9-byte record leave the last 4 untouched.
    std::copy_n(first, std::min(contents->size(), record.size()), record.begin());
    if (contents->size() < record.size())
        note_damaged(path, *contents, record.size());
    return true;
}

bool writeSaveFile(const std::string& path, std::span<const std::byte> bytes)
{
    if (path.empty())
        return false;
    // These contents supersede any kept for the same file.
    save_writes().failed.erase(path);
    // Runs after the erase, so the retry cannot put this file's older contents on disk.
    retryFailedWrites();
    if (write_now(path, as_text(bytes)))
        return true;
    note_failure(path, std::string(as_text(bytes)));
    return false;
}

bool removeSaveFile(const std::string& path)
{
    if (save_writes().access == SaveAccess::ReadOnly)
        return false;
    // Without this, a later retry would bring the removed file back.
    save_writes().failed.erase(path);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void setSaveFailureListener(std::function<void()> listener)
{
    save_writes().listener = std::move(listener);
}

bool retryFailedWrites()
{
    auto& failed = save_writes().failed;
    // Entries written successfully leave the map; the others stay for the next attempt, without
    // another call to the listener.
    std::erase_if(failed, [](const auto& entry) { return write_now(entry.first, entry.second); });
    return failed.empty();
}

std::size_t failedWriteCount()
{
    return save_writes().failed.size();
}
