#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 under one rule for the whole engine. A well-formed sequence is the
// shortest encoding of a code point up to U+10FFFF that is not a surrogate
// (U+D800-U+DFFF). Anything else (a stray continuation byte, a lead byte
// without its continuations, an overlong form, a surrogate, a value past
// U+10FFFF) is malformed: its first byte reads as one U+FFFD and decoding
// resumes at the next byte.
namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedCodePoint {
    char32_t value = 0;
    std::size_t offset = 0;  // where its bytes begin in the text
    std::size_t length = 0;  // how many bytes it takes there (1 for a malformed byte)
};

std::vector<DecodedCodePoint> decode_utf8(std::string_view text);
// The code points alone.
std::u32string utf8_code_points(std::string_view text);
// Appends the UTF-8 form of `codePoint`; a surrogate or a value past
// U+10FFFF is appended as U+FFFD.
void append_utf8(std::string& out, char32_t codePoint);
// The text with every malformed sequence replaced as decoding reads it, so
// that any later reader sees the same characters.
std::string valid_utf8(std::string_view text);

}  // namespace engine
