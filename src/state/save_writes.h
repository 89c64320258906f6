#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

// How the save and record files reach the disk. A write that fails (a full
// or read-only disk) is logged, told to the player once through the failure
// listener, and its contents kept in memory: the next write of any save file,
// or retryFailedWrites(), tries it again, and a read of that file meanwhile
// gets the kept contents rather than the older ones on disk. Main thread only.

// Who may change the directory: the game writes it; a tool that only reads
// the records leaves it exactly as it found it.
enum class SaveAccess { ReadWrite, ReadOnly };

// Sets the access for the directory in use and forgets the writes that
// failed in the previous one.
void setSaveAccess(SaveAccess access);

// Reads at most record.size() bytes of the file into `record`; a shorter file
// leaves the rest as it was. False (and `record` untouched) when the path is
// empty or no regular file is there. A file shorter than the record is
// damaged: it is read as far as it goes, with a warning, and a copy of it is
// kept beside it as NAME.damaged.
bool readSaveFile(const std::string& path, std::span<std::byte> record);
// Replaces the file with exactly `bytes` in one atomic step, after retrying
// the writes that failed before. False when the path is empty or the write
// failed; the contents are then kept for the next chance.
bool writeSaveFile(const std::string& path, std::span<const std::byte> bytes);
// Removes the file and any kept write of it; true when it is gone afterwards.
bool removeSaveFile(const std::string& path);

// Runs when a write fails while no earlier failure is waiting, so that the
// player hears of it once per spell of failures; empty for none.
void setSaveFailureListener(std::function<void()> listener);
// Writes again what earlier writes could not; true when nothing is left.
bool retryFailedWrites();
// Files whose latest contents are only in memory.
std::size_t failedWriteCount();

// The suffix of the copy kept of a damaged file.
constexpr const char* DAMAGED_COPY_SUFFIX = ".damaged";
