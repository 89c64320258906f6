#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files the engine and the game read and write. The state is process-wide
// and may be used from any thread.
namespace engine {

// The writable directory

// Makes `directory` the writable directory, creating it (and its parents) if
// missing. Returns false, and keeps the previous one, when it cannot be made.
bool set_writable_directory(const std::string& directory);
// The writable directory with a trailing '/', so that a file name can follow
// it directly; empty until one has been set.
std::string writable_directory();

// Asset lookup

// Replaces the directories searched for assets, in order of preference.
void set_asset_search_path(std::vector<std::string> directories);
std::vector<std::string> asset_search_path();
// Returns the full path of the first search directory holding `relativePath`,
// or `relativePath` unchanged when none does (an absolute path is returned
// unchanged too). A caller tells "found" by the result being longer than the
// input.
std::string full_path_for(std::string_view relativePath);

// Existence checks

bool is_file(const std::string& path);
bool is_directory(const std::string& path);

// Whole files

inline constexpr std::size_t kWholeFile = std::numeric_limits<std::size_t>::max();

// Reads the file, or its first `maxBytes`; nullopt when it is missing or
// unreadable. Only a regular file is read: a FIFO, device or directory put in
// its place reads as missing, and opening never blocks.
std::optional<std::string> read_file(const std::string& path, std::size_t maxBytes = kWholeFile);
// Replaces the file's contents in one step: it is written to a temporary file
// in the same directory, flushed, renamed over `path`, and the directory is
// flushed so that the rename itself survives a power loss. On failure the old
// file is left as it was and false is returned.
bool write_file_atomically(const std::string& path, std::string_view contents);
// Removes the file; true when it is gone afterwards (also when it never was).
bool remove_file(const std::string& path);
// Runs `hook` after every file that write_file_atomically or remove_file
// changed, on the thread that changed it (a browser copies its files to
// lasting storage then); an empty hook runs nothing.
void set_file_change_hook(std::function<void()> hook);
// Removes what a crash between writing and renaming left of such writes in
// `directory`: files named "NAME.tmp-" and six letters or digits, and
// nothing else. Returns how many were removed.
int remove_temporary_leftovers(const std::string& directory);

// Test seam

// Decides whether writing `path` fails, as a full or read-only disk would:
// the error number to fail with, or 0 to write. Root passes permission
// checks, so tests of failed saves need this.
using WriteFault = std::function<int(const std::string& path)>;
// Installs `fault` for every later write_file_atomically; empty removes it.
void set_write_fault(WriteFault fault);

}  // namespace engine
