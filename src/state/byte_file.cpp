/*
 * Packs and unpacks 32-bit integers one byte at a time, so the stored order is little-endian
 * whatever the host's own order.
 */
#include "state/byte_file.h"

#include <cassert>

namespace {

constexpr int INT32_BYTES = 4;

}  // namespace

std::int32_t getInt32LE(std::span<const std::int8_t> bytes, int offset)
{
    assert(offset >= 0 && offset + INT32_BYTES <= static_cast<int>(bytes.size()));
    std::uint32_t value = 0;
    // Goes from the highest byte down. The unsigned cast keeps a byte such as -1 from
    // sign-extending over the bits already gathered.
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
