/*
 * Checks the room filter language through parse_filter, using tables of filter texts. Accepted
 * texts are evaluated against a fixed set of properties, and refused ones must give an error and
 * match nothing. The last test looks at the ranges derived from a parsed filter, which describe
 * per property the values a matching room can have. Each table row is traced with its text, so a
 * failure names the filter that caused it.
 */
#include "rooms/filter.h"

#include <gtest/gtest.h>

namespace rooms {
namespace {

TEST(Filter, GoodFiltersMatchAsSqlWould)
{
    const Properties class9{{"C0", 9}, {"C1", -4}};
    struct Case {
        const char* text;
        bool matches;
    };
    // C2 is absent from the properties, so both "C2 = 0" and "C2 != 0" are false, yet "C2 = 0 OR
    // C0 = 9" still matches through its other side.
    const Case cases[] = {
        {"C0 = 9", true},
        {"C0=9", true},
        {"C0 != 9", false},
        {"C0 < 9", false},
        {"C0 <= 9", true},
        {"C0 > 8", true},
        {"C0 >= 10", false},
        {"9 = C0", true},
        {"5 <= C0 AND C0 <= 9", true},
        {"5 <= C0 and C0 <= 8", false},
        {"C0 = 1 OR C0 = 9", true},
        {"C0 = 1 Or C0 = 2", false},
        {"C0 = 1 OR C0 = 2 AND C0 = 9", false},  // AND binds tighter than OR
        {"(C0 = 1 OR C0 = 9) AND C1 = -4", true},
        {"((C0 = 9))", true},
        {"C1 < C0", true},
        {"3 < 4", true},
        {"C2 = 0", false},                  // a missing property compares as NULL
        {"C2 != 0", false},
        {"C2 = 0 OR C0 = 9", true},
        {"C0 = 2147483647 OR C1 > -2147483648", true},
        {"  ", true},                       // blank: every room
        {"", true},
        {"\tC0\n=\t9 ", true},
        {"c0 = 9", false},                  // names keep their case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FilterParseResult parsed = parse_filter(c.text);
        // A refused text ends the whole test here, so the rows after it are not tried.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.filter.matches(class9), c.matches);
    }
}

TEST(Filter, MalformedFiltersAreRefusedWithAReason)
{
    // One parenthesis more than the limit on each side, around a comparison that is valid by
    // itself, so only the depth can be the reason for refusal.
    const std::string deep = std::string(kMaxFilterDepth + 1, '(') + "C0 = 1" + std::string(kMaxFilterDepth + 1, ')');
    // The six characters of the comparison come on top of a full limit's worth of blanks, which
    // puts the text six over the allowed length.
    const std::string longest = "C0 = 1" + std::string(kMaxFilterLength, ' ');
    // The last two entries point into deep and longest, so those strings must stay alive and
    // unchanged while the table is in use.
    const char* cases[] = {
        "C0",
        "C0 =",
        "= 9",
        "C0 = = 9",
        "C0 == 9",
        "C0 <> 9",
        "C0 = 9 AND",
        "AND C0 = 9",
        "C0 = 9 OR OR C0 = 1",
        "C0 = 9 C1 = 1",
        "(C0 = 9",
        "C0 = 9)",
        "()",
        "C0 = 9x",
        "C0 = 99999999999",
        "C0 = 'nine'",
        "C0 = 9; DROP TABLE rooms",
        "C0 = 1.5",
        "NOT C0 = 9",
        "C0 = AND",
        deep.c_str(),
        longest.c_str(),
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const FilterParseResult parsed = parse_filter(text);
        EXPECT_NE(parsed.error, "");
        // An empty filter accepts every room, so a caller that overlooked the error would
        // otherwise let a mistyped filter match everything.
        EXPECT_FALSE(parsed.filter.matches({{"C0", 9}})) << "a refused filter must not match as the empty one";
    }
}

TEST(Filter, NestingUpToTheLimitParses)
{
    // Exactly the permitted depth, the counterpart of the refused text that goes one deeper.
    const std::string deepest = std::string(kMaxFilterDepth, '(') + "C0 = 1" + std::string(kMaxFilterDepth, ')');
    const FilterParseResult parsed = parse_filter(deepest);
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.filter.matches({{"C0", 1}}));
}

// A store may look only at rooms inside every range: each range must hold
// every value the filter accepts, and none that all its rooms must lack.
TEST(Filter, RangesBoundWhatTheOutermostAndTermsAccept)
{
    // The bounds are those of a 32-bit integer held in 64 bits, so kHigh + 1 can be written
    // without overflow.
    constexpr std::int64_t kLow = -2147483648LL;
    constexpr std::int64_t kHigh = 2147483647LL;
    struct Case {
        const char* text;
        std::vector<PropertyRange> ranges;
    };
    // Both ends are inclusive, so "C0 < 9" ends at 8. Terms joined by AND on one property are
    // intersected: "C0 >= 5" with "C0 < 7" leaves 5 to 6, even with the second inside parentheses.
    // An OR, a != or a comparison of two properties adds no range, but leaves those of its AND
    // neighbours standing. A low above its high marks a range that holds no value.
    const Case cases[] = {
        {"C0 = 9", {{"C0", 9, 9}}},
        {"9 = C0", {{"C0", 9, 9}}},
        {"C0 < 9", {{"C0", kLow, 8}}},
        {"9 < C0", {{"C0", 10, kHigh}}},
        {"C0 >= 9", {{"C0", 9, kHigh}}},
        {"9 >= C0", {{"C0", kLow, 9}}},
        {"5 <= C0 AND C0 <= 9", {{"C0", 5, 9}}},
        {"C0 >= 5 AND (C1 = 2 AND C0 < 7)", {{"C0", 5, 6}, {"C1", 2, 2}}},
        {"C0 > 2147483647", {{"C0", kHigh + 1, kHigh}}},  // nothing can match
        {"C0 != 9", {}},
        {"C0 = 1 OR C0 = 2", {}},
        {"C0 = 1 AND (C1 = 1 OR C1 = 2)", {{"C0", 1, 1}}},
        {"C1 < C0", {}},
        {"3 < 4", {}},
        {"", {}},
        {"C0 = = 1", {}},  // refused: matches nothing anyway
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Kept as a vector of its own, because the parse result is a temporary that is gone after
        // this statement.
        const std::vector<PropertyRange> ranges = parse_filter(c.text).filter.ranges();
        ASSERT_EQ(ranges.size(), c.ranges.size());
        // Compared position by position, so the order of the ranges counts too: in the row with
        // both properties, C0 comes before C1.
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].name, c.ranges[i].name);
            EXPECT_EQ(ranges[i].low, c.ranges[i].low);
            EXPECT_EQ(ranges[i].high, c.ranges[i].high);
        }
    }
}

}  // namespace
}  // namespace rooms
