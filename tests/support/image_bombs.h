#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

// Decompression bombs: small, valid image files that claim a huge size.
namespace test_support {

namespace bomb_detail {

inline void append_big_endian_32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void append_little_endian_32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void append_png_chunk(std::string& out, std::string_view type, std::string_view data)
{
    append_big_endian_32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + std::string(data);
    out += typed;
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    append_big_endian_32(out, static_cast<std::uint32_t>(crc));
}

// Bits packed from the least significant end, as VP8L reads them.
class BitWriter {
public:
    void put(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_nBits) {
            if (m_nBits % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() = static_cast<char>(m_bytes.back() | (1 << (m_nBits % 8)));
        }
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    int m_nBits = 0;
};

}  // namespace bomb_detail

// A black 1-bit greyscale PNG of width × height, its rows deflated as they
// are made: a few dozen KB on disk, four bytes a pixel once decoded.
inline std::string png_bomb(std::uint32_t width, std::uint32_t height)
{
    using namespace bomb_detail;
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    append_big_endian_32(header, width);
    append_big_endian_32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, greyscale, deflate, no filter method, no interlace
    append_png_chunk(png, "IHDR", header);

    const std::string row(1 + (width + 7) / 8, '\0');  // filter byte, then the packed pixels
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::string compressed;
    char buffer[1 << 16];
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool bLast = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = bLast ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, bLast ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    append_png_chunk(png, "IDAT", compressed);
    append_png_chunk(png, "IEND", "");
    return png;
}

// A lossless WebP of width × height (at most 16383 each) in one colour:
// every prefix code has a single symbol, so the pixels take no bits at all
// and the whole file is a few dozen bytes.
inline std::string webp_bomb(std::uint32_t width, std::uint32_t height)
{
    using namespace bomb_detail;
    constexpr std::uint32_t kSignature = 0x2f;
    constexpr int kPrefixCodes = 5;  // green, red, blue, alpha, distance
    BitWriter bits;
    bits.put(kSignature, 8);
    bits.put(width - 1, 14);
    bits.put(height - 1, 14);
    bits.put(0, 1);  // no alpha
    bits.put(0, 3);  // version 0
    bits.put(0, 1);  // no transform
    bits.put(0, 1);  // no colour cache
    bits.put(0, 1);  // one prefix-code group
    for (int code = 0; code < kPrefixCodes; ++code) {
        bits.put(1, 1);  // simple code
        bits.put(0, 1);  // one symbol
        bits.put(0, 1);  // of one bit
        bits.put(0, 1);  // symbol 0
    }
    std::string chunk = bits.bytes();
    const auto chunkSize = static_cast<std::uint32_t>(chunk.size());
    if (chunk.size() % 2 != 0)
        chunk.push_back('\0');
    std::string webp = "RIFF";
    append_little_endian_32(webp, static_cast<std::uint32_t>(4 + 8 + chunk.size()));
    webp += "WEBPVP8L";
    append_little_endian_32(webp, chunkSize);
    return webp + chunk;
}

}  // namespace test_support
