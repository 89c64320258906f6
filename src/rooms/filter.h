#pragma once

#include "rooms/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The SQL-like lobby filter: integer comparisons of room properties and
// numbers joined by AND, OR and parentheses, e.g. "3 <= C0 AND C0 <= 9".
// Keywords are case-insensitive, property names are not.
namespace rooms {

inline constexpr std::size_t kMaxFilterLength = 1024;
inline constexpr int kMaxFilterDepth = 16;  // nested parentheses

enum class Comparison : std::uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// The values of property `name` a room may hold and still match, both ends
// included.
struct PropertyRange {
    std::string name;
    std::int64_t low = 0;
    std::int64_t high = 0;
};

class Filter {
public:
    // One term: a property name or a number.
    using Operand = std::variant<std::string, std::int64_t>;
    // A comparison, or AND / OR of two earlier nodes.
    struct Node {
        enum class Kind : std::uint8_t { Compare, And, Or } kind = Kind::Compare;
        Comparison comparison = Comparison::Equal;
        Operand left;
        Operand right;
        std::size_t leftNode = 0;
        std::size_t rightNode = 0;
    };

    // Matches every room (the empty filter).
    Filter() = default;

    // True when `properties` satisfy the filter. A property the room does
    // not have makes its comparison false, as NULL does in SQL.
    bool matches(const Properties& properties) const;
    // The parsed form, for evaluating the filter elsewhere (in a Redis
    // script); empty for the filter that matches everything.
    const std::vector<Node>& nodes() const { return m_vNodes; }
    // What the filter's outermost AND terms that compare a property with a
    // number ask of every matching room, one range per property; a room
    // without the property, or with a value outside its range, does not
    // match. A store searches an index on the narrowest instead of a lobby.
    std::vector<PropertyRange> ranges() const;

private:
    void collect_ranges(std::size_t node, std::vector<PropertyRange>& ranges) const;
    bool evaluate(std::size_t node, const Properties& properties) const;

    friend struct FilterParser;
    std::vector<Node> m_vNodes;  // the root is the last node
    bool m_bRefused = false;     // a text that did not parse matches nothing
};

struct FilterParseResult {
    Filter filter;               // matches nothing when the text did not parse
    std::string error;           // empty when the text parsed
};

// Parses `text`; blank text gives the filter that matches everything.
FilterParseResult parse_filter(std::string_view text);

}  // namespace rooms
