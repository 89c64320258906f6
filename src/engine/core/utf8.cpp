/*
 * Decodes text one sequence at a time and encodes code points back, with malformed input turning
 * into U+FFFD on both paths. The other readers are built on decode_utf8, so they agree on where
 * each character starts. Cleaning a text is a decode followed by a re-encode.
 */
#include "engine/core/utf8.h"

#include <array>

namespace engine {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationTag = 0x80;
constexpr int kContinuationBits = 6;

bool is_scalar_value(char32_t codePoint)
{
    return codePoint <= kLastCodePoint && (codePoint < kFirstSurrogate || codePoint > kLastSurrogate);
}

// How many bytes a sequence with this lead byte has; 0 for a byte that
// cannot lead one.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// The smallest code point each length may encode; anything below is overlong.
constexpr std::array<char32_t, 5> kShortestForLength{0, 0, 0x80, 0x800, 0x10000};

// The code point of the sequence at `offset`, or U+FFFD taking one byte.
DecodedCodePoint decode_at(std::string_view text, std::size_t offset)
{
    const DecodedCodePoint malformed{kReplacementCharacter, offset, 1};
    const auto lead = static_cast<unsigned char>(text[offset]);
    const std::size_t length = sequence_length(lead);
    // The length check comes first, so the continuation loop cannot read past the end of a
    // truncated sequence.
    if (length == 0 || offset + length > text.size())
        return malformed;
    if (length == 1)
        return {lead, offset, 1};
    // Keeps only the lead's payload bits: for three bytes 0x7F >> 3 is 0x0F, for two 0x7F >> 2 is
    // 0x1F.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[offset + k]);
        if ((next & kContinuationMask) != kContinuationTag)
            return malformed;
        value = (value << kContinuationBits) | (next & ~kContinuationMask);
    }
    // Catches what the bit patterns allow: C0 80 decodes to 0, below the 0x80 minimum for two
    // bytes, so it is overlong.
    if (value < kShortestForLength[length] || !is_scalar_value(value))
        return malformed;
    return {value, offset, length};
}

}  // namespace

std::vector<DecodedCodePoint> decode_utf8(std::string_view text)
{
    std::vector<DecodedCodePoint> vCodePoints;
    for (std::size_t offset = 0; offset < text.size();) {
        vCodePoints.push_back(decode_at(text, offset));
        // The length is at least 1 even for a malformed byte, so the loop always advances.
        offset += vCodePoints.back().length;
    }
    return vCodePoints;
}

std::u32string utf8_code_points(std::string_view text)
{
    std::u32string values;
    for (const DecodedCodePoint& codePoint : decode_utf8(text))
        values.push_back(codePoint.value);
    return values;
}

void append_utf8(std::string& out, char32_t codePoint)
{
    if (!is_scalar_value(codePoint))
        codePoint = kReplacementCharacter;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    // The lead byte's tag for 2, 3 and 4 bytes, then 6 bits per continuation.
    const std::size_t length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    constexpr std::array<unsigned char, 5> kLeadTag{0, 0, 0xC0, 0xE0, 0xF0};
    // U+20AC takes three bytes, so the shift is 12: the lead is E0 | 2 = E2, then bits 6 and 0
    // give 82 and AC.
    const std::size_t shift = (length - 1) * kContinuationBits;
    out.push_back(static_cast<char>(kLeadTag[length] | (codePoint >> shift)));
    for (std::size_t k = 1; k < length; ++k) {
        const std::size_t bits = shift - k * kContinuationBits;
        out.push_back(static_cast<char>(kContinuationTag | ((codePoint >> bits) & 0x3F)));
    }
}

std::string valid_utf8(std::string_view text)
{
    std::string result;
    // Only a first estimate: a malformed byte grows from one byte to the three of U+FFFD.
    result.reserve(text.size());
    for (const DecodedCodePoint& codePoint : decode_utf8(text))
        append_utf8(result, codePoint.value);
    return result;
}

}  // namespace engine
