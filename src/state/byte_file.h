#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The little-endian fields inside the records.

// The 32-bit signed integer stored little-endian at `offset`; offset + 4 must
// lie inside `bytes`.
std::int32_t getInt32LE(std::span<const std::int8_t> bytes, int offset);
void putInt32LE(std::span<std::int8_t> bytes, int offset, std::int32_t value);
