/*
 * Moves whole byte images between memory and disk, and packs 32-bit integers into them. The file
 * functions give the bytes no meaning, and the integer functions touch only the buffer, so a
 * caller fills a record first and writes it afterwards.
 */
#include "state/byte_file.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "engine/services/files.h"

namespace {

constexpr int INT32_BYTES = 4;

}  // namespace

bool readByteFile(const std::string& path, std::span<std::byte> bytes)
{
    if (path.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return true;
}

bool writeByteFileAtomically(const std::string& path, std::span<const std::byte> bytes)
{
    if (path.empty())
        return false;
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return engine::write_file_atomically(path, contents);
}

bool removeByteFile(const std::string& path)
{
    // A file that was already absent counts as removed; other errors give false.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::int32_t getInt32LE(std::span<const std::int8_t> bytes, int offset)
{
    assert(offset >= 0 && offset + INT32_BYTES <= static_cast<int>(bytes.size()));
    std::uint32_t value = 0;
    // Starts at the highest byte, so 2C 01 00 00 builds up to 0x12C, which is 300. The cast to an
    // unsigned byte prevents sign extension: a stored -1 would otherwise set the upper 24 bits as
    // well.
    for (int i = INT32_BYTES - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return static_cast<std::int32_t>(value);
}

void putInt32LE(std::span<std::int8_t> bytes, int offset, std::int32_t value)
{
    assert(offset >= 0 && offset + INT32_BYTES <= static_cast<int>(bytes.size()));
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < INT32_BYTES; ++i, bits >>= 8)
        bytes[offset + i] = static_cast<std::int8_t>(bits & 0xFF);
}
