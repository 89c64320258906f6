/*
 * Checks that the UTF-8 functions cope with arbitrary bytes: well-formed sequences become code
 * points, and each byte that belongs to none becomes one U+FFFD. The tests cover decoded values,
 * byte offsets and lengths, and the functions that repair or append text.
 */
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Utf8, DecodesWellFormedTextAndReplacesEachMalformedByte)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string codePoints;
    };
    const Case cases[] = {
        {"ASCII", "ok", U"ok"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x89\xA0\xF0\x9F\x8E\x89", U"é≠🎉"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"stray continuation byte", "a\x80" "b", U"a\uFFFDb"},
        {"lead byte cut short", "a\xC3(", U"a\uFFFD("},
        {"lead byte at the end", "a\xE2\x89", U"a\uFFFD\uFFFD"},
        // The shortest form only: otherwise "/" or a NUL could hide inside a
        // longer sequence and slip past a check on the bytes.
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"overlong four-byte form", "\xF0\x82\x82\xAC", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"byte that never leads", "\xFF" "x", U"\uFFFDx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8_code_points(c.bytes), c.codePoints);
    }
}

TEST(Utf8, OffsetsPointAtEachSequence)
{
    // Offsets count bytes, not characters: "a" is at 0, the two-byte "é" at 1, the stray 0x80 at 3
    // and "z" at 4.
    const std::vector<DecodedCodePoint> decoded = decode_utf8("a\xC3\xA9\x80z");
    ASSERT_EQ(decoded.size(), 4u);
    EXPECT_EQ(decoded[1].offset, 1u);
    EXPECT_EQ(decoded[1].length, 2u);
    EXPECT_EQ(decoded[2].value, kReplacementCharacter);
    EXPECT_EQ(decoded[2].offset, 3u);
    EXPECT_EQ(decoded[3].offset, 4u);
}

TEST(Utf8, ValidTextIsKeptAndMalformedTextRepaired)
{
    EXPECT_EQ(valid_utf8("네트워크 ≠ réseau 🎉"), "네트워크 ≠ réseau 🎉");
    EXPECT_EQ(valid_utf8("x\xC0\xAFy"), "x\xEF\xBF\xBD\xEF\xBF\xBDy");
    // Three bytes of a surrogate and four of a value past U+10FFFF give seven replacements, one
    // for each byte.
    EXPECT_EQ(utf8_code_points(valid_utf8("\xED\xA0\x80\xF4\x90\x80\x80")), std::u32string(7, kReplacementCharacter));
    std::string surrogate;
    // A surrogate has no valid UTF-8 form, so the encoder writes the three bytes of U+FFFD in its
    // place.
    append_utf8(surrogate, 0xDC00);
    EXPECT_EQ(surrogate, "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace engine
