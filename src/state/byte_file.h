#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Raw byte files and the little-endian fields inside the records.

// Reads at most bytes.size() bytes of the file into `bytes`; a shorter file
// leaves the rest of `bytes` as it was. False (and `bytes` untouched) when the
// path is empty or the file cannot be opened.
bool readByteFile(const std::string& path, std::span<std::byte> bytes);
// Replaces the file with exactly `bytes`: written to a temporary file beside
// it, flushed to disk and renamed over it, so that a failed write or a crash
// leaves the old file (or none). False when the path is empty or any step fails.
bool writeByteFileAtomically(const std::string& path, std::span<const std::byte> bytes);
// Removes the file; true when it is gone afterwards.
bool removeByteFile(const std::string& path);

// The 32-bit signed integer stored little-endian at `offset`; offset + 4 must
// lie inside `bytes`.
std::int32_t getInt32LE(std::span<const std::int8_t> bytes, int offset);
void putInt32LE(std::span<std::int8_t> bytes, int offset, std::int32_t value);
