/*
 * Parses a lobby filter into a flat vector of nodes and evaluates it against a room's properties.
 * The parser appends a node only after its children, so links are indexes of earlier nodes and the
 * root ends up last, which is where matches and ranges start. Parse errors are not thrown: the
 * first is remembered, later parse steps return placeholders, and the half-built nodes are dropped
 * for a refused filter that matches nothing. The same tree also yields bounds per property, which
 * narrow a search but do not replace matches.
 */
#include "rooms/filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

namespace rooms {
namespace {

bool is_name_start(char c)
{
    // The cast matters: isalpha is undefined for a negative char.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_name_char(char c)
{
    return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c));
}

bool is_keyword(std::string_view word, std::string_view keyword)
{
    // Only `word` is upper-cased below, so `keyword` must be given in capitals.
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    return true;
}

struct ComparisonToken {
    std::string_view text;
    Comparison comparison;
};

// Two-character operators first so "<=" is not read as "<".
constexpr ComparisonToken kComparisons[] = {
    {"!=", Comparison::NotEqual}, {"<=", Comparison::LessOrEqual}, {">=", Comparison::GreaterOrEqual},
    {"=", Comparison::Equal},     {"<", Comparison::Less},         {">", Comparison::Greater},
};

bool compare(std::int64_t left, Comparison comparison, std::int64_t right)
{
    switch (comparison) {
    case Comparison::Equal: return left == right;
    case Comparison::NotEqual: return left != right;
    case Comparison::Less: return left < right;
    case Comparison::LessOrEqual: return left <= right;
    case Comparison::Greater: return left > right;
    case Comparison::GreaterOrEqual: return left >= right;
    }
    return false;
}

// The comparison with its sides swapped: a < b is b > a.
Comparison mirrored(Comparison comparison)
{
    // Swapping sides is not negating: Less becomes Greater, where a negation would give
    // GreaterOrEqual.
    switch (comparison) {
    case Comparison::Equal: return Comparison::Equal;
    case Comparison::NotEqual: return Comparison::NotEqual;
    case Comparison::Less: return Comparison::Greater;
    case Comparison::LessOrEqual: return Comparison::GreaterOrEqual;
    case Comparison::Greater: return Comparison::Less;
    case Comparison::GreaterOrEqual: return Comparison::LessOrEqual;
    }
    return comparison;
}

std::optional<std::int64_t> value_of(const Filter::Operand& operand, const Properties& properties)
{
    if (const auto* number = std::get_if<std::int64_t>(&operand))
        return *number;
    const auto found = properties.find(std::get<std::string>(operand));
    if (found == properties.end())
        return std::nullopt;
    return found->second;
}

}  // namespace

// Recursive descent over the text, one character position at a time:
//   or := and {OR and};  and := term {AND term};
//   term := '(' or ')' | operand comparison operand;  operand := name | integer
struct FilterParser {
    // A view of the caller's text, so names are copied into strings before they go into a node,
    // which outlives the parser.
    std::string_view m_Text;
    std::size_t m_nPosition = 0;
    std::string m_strError;
    Filter m_Filter;

    bool failed() const { return !m_strError.empty(); }

    FilterParseResult refusal(std::string reason) const
    {
        // A fresh result, so nodes parsed before the error are not carried into the refused
        // filter.
        FilterParseResult result;
        result.filter.m_bRefused = true;
        result.error = std::move(reason);
        return result;
    }

    void fail(std::string reason)
    {
        // The first error wins: callers unwinding from it may report their own, such as a missing
        // ')', which would hide the cause.
        if (!failed())
            m_strError = reason + " at position " + std::to_string(m_nPosition);
    }

    void skip_space()
    {
        while (m_nPosition < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_nPosition])))
            ++m_nPosition;
    }

    bool at_end()
    {
        skip_space();
        return m_nPosition >= m_Text.size();
    }

    std::string_view peek_word()
    {
        skip_space();
        std::size_t end = m_nPosition;
        // The whole word is taken, so "ORDER" is a property and not OR followed by "DER".
        while (end < m_Text.size() && is_name_char(m_Text[end]))
            ++end;
        return m_Text.substr(m_nPosition, end - m_nPosition);
    }

    bool take_keyword(std::string_view keyword)
    {
        const std::string_view word = peek_word();
        if (!is_keyword(word, keyword))
            return false;
        m_nPosition += word.size();
        return true;
    }

    bool take_char(char c)
    {
        skip_space();
        if (m_nPosition >= m_Text.size() || m_Text[m_nPosition] != c)
            return false;
        ++m_nPosition;
        return true;
    }

    // Returns an index rather than a pointer, since the vector may move its nodes as it grows.
    std::size_t add(Filter::Node node)
    {
        m_Filter.m_vNodes.push_back(std::move(node));
        return m_Filter.m_vNodes.size() - 1;
    }

    std::size_t join(Filter::Node::Kind kind, std::size_t left, std::size_t right)
    {
        Filter::Node node;
        node.kind = kind;
        node.leftNode = left;
        node.rightNode = right;
        return add(std::move(node));
    }

    // OR binds loosest because each of its sides is a whole AND chain. "a = 1 OR b = 2 AND c = 3"
    // stores the comparisons as nodes 0, 1 and 2, the AND of 1 and 2 as node 3, and the OR of 0
    // and 3 as node 4, the root.
    std::size_t parse_or(int depth)
    {
        std::size_t left = parse_and(depth);
        while (!failed() && take_keyword("OR"))
            left = join(Filter::Node::Kind::Or, left, parse_and(depth));
        return left;
    }

    std::size_t parse_and(int depth)
    {
        std::size_t left = parse_term(depth);
        // Chains lean left, so evaluate recurses deeper with each AND; the limit on text length
        // bounds this.
        while (!failed() && take_keyword("AND"))
            left = join(Filter::Node::Kind::And, left, parse_term(depth));
        return left;
    }

    std::size_t parse_term(int depth)
    {
        if (failed())
            return 0;
        if (take_char('(')) {
            // The 16th nested '(' arrives with depth 15 and passes; the 17th is refused. This
            // bounds the parser's own recursion.
            if (depth >= kMaxFilterDepth) {
                fail("parentheses nested too deeply");
                return 0;
            }
            const std::size_t inner = parse_or(depth + 1);
            if (!take_char(')'))
                fail("expected ')'");
            return inner;
        }
        Filter::Node node;
        // Separate statements fix the order: each call moves m_nPosition on to what the next one
        // reads.
        node.left = parse_operand();
        node.comparison = parse_comparison();
        node.right = parse_operand();
        return add(std::move(node));
    }

    Filter::Operand parse_operand()
    {
        if (failed())
            return std::int64_t{0};
        skip_space();
        const std::string_view rest = m_Text.substr(m_nPosition);
        if (!rest.empty() && is_name_start(rest[0])) {
            const std::string_view word = peek_word();
            if (is_keyword(word, "AND") || is_keyword(word, "OR")) {
                fail("expected a property or a number");
                return std::int64_t{0};
            }
            m_nPosition += word.size();
            return std::string(word);
        }
        // Read as 32 bits but kept as 64, so that collect_ranges can add or subtract 1 without
        // overflow. A leading '-' is accepted, a '+' is not.
        std::int32_t number = 0;
        const auto [end, code] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (code == std::errc::result_out_of_range) {
            fail("number out of range");
            return std::int64_t{0};
        }
        // Refuses "12ab" here; otherwise 12 would be taken and the error reported further on.
        if (code != std::errc() || (end < rest.data() + rest.size() && is_name_char(*end))) {
            fail("expected a property or a number");
            return std::int64_t{0};
        }
        m_nPosition += static_cast<std::size_t>(end - rest.data());
        return std::int64_t{number};
    }

    Comparison parse_comparison()
    {
        if (failed())
            return Comparison::Equal;
        skip_space();
        for (const ComparisonToken& token : kComparisons) {
            if (m_Text.substr(m_nPosition).starts_with(token.text)) {
                m_nPosition += token.text.size();
                return token.comparison;
            }
        }
        fail("expected one of = != < <= > >=");
        return Comparison::Equal;
    }
};

FilterParseResult parse_filter(std::string_view text)
{
    FilterParser parser;
    parser.m_Text = text;
    if (text.size() > kMaxFilterLength)
        return parser.refusal("filter longer than " + std::to_string(kMaxFilterLength) + " characters");
    if (parser.at_end())
        return {};
    parser.parse_or(0);
    // Text left over after a complete expression is an error: "C0 = 1 C1 = 2" is refused at
    // position 7.
    if (!parser.failed() && !parser.at_end())
        parser.fail("unexpected text");
    if (parser.failed())
        return parser.refusal(parser.m_strError);
    return {std::move(parser.m_Filter), {}};
}

std::vector<PropertyRange> Filter::ranges() const
{
    std::vector<PropertyRange> ranges;
    if (!m_bRefused && !m_vNodes.empty())
        collect_ranges(m_vNodes.size() - 1, ranges);
    return ranges;
}

// Descends through ANDs only. Under an OR a room may match by either side, so neither side bounds
// it and the branch adds nothing; the result can therefore be empty for a filter that still turns
// rooms away.
void Filter::collect_ranges(std::size_t index, std::vector<PropertyRange>& ranges) const
{
    const Node& node = m_vNodes[index];
    if (node.kind == Node::Kind::And) {
        collect_ranges(node.leftNode, ranges);
        collect_ranges(node.rightNode, ranges);
        return;
    }
    if (node.kind != Node::Kind::Compare)
        return;
    const auto* leftName = std::get_if<std::string>(&node.left);
    const auto* rightName = std::get_if<std::string>(&node.right);
    // Two names or two numbers set no fixed bound on a property.
    if ((leftName == nullptr) == (rightName == nullptr))
        return;
    // "3 <= C0" reads as "C0 >= 3".
    const std::string& name = leftName ? *leftName : *rightName;
    const std::int64_t number = std::get<std::int64_t>(leftName ? node.right : node.left);
    Comparison comparison = node.comparison;
    if (!leftName)
        comparison = mirrored(comparison);
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    std::int64_t low = kLowest;
    std::int64_t high = kHighest;
    switch (comparison) {
    case Comparison::Equal: low = high = number; break;
    // Excludes a single value, which one pair of ends cannot express in general.
    case Comparison::NotEqual: return;
    // Both ends are inclusive, so "C0 < 9" gives a high of 8.
    case Comparison::Less: high = number - 1; break;
    case Comparison::LessOrEqual: high = number; break;
    case Comparison::Greater: low = number + 1; break;
    case Comparison::GreaterOrEqual: low = number; break;
    }
    const auto same = std::find_if(ranges.begin(), ranges.end(), [&](const PropertyRange& r) { return r.name == name; });
    if (same == ranges.end()) {
        ranges.push_back({name, std::max(low, kLowest), std::min(high, kHighest)});
        return;
    }
    // Terms on one property intersect: "3 <= C0 AND C0 < 9" ends as 3 to 8. Contradictory terms
    // leave low above high, as "C0 < 3 AND C0 > 5" gives 6 to 2, a range no value fits.
    same->low = std::max(same->low, low);
    same->high = std::min(same->high, high);
}

bool Filter::matches(const Properties& properties) const
{
    if (m_bRefused)
        return false;
    return m_vNodes.empty() || evaluate(m_vNodes.size() - 1, properties);
}

bool Filter::evaluate(std::size_t index, const Properties& properties) const
{
    const Node& node = m_vNodes[index];
    switch (node.kind) {
    case Node::Kind::And: return evaluate(node.leftNode, properties) && evaluate(node.rightNode, properties);
    case Node::Kind::Or: return evaluate(node.leftNode, properties) || evaluate(node.rightNode, properties);
    case Node::Kind::Compare: {
        const auto left = value_of(node.left, properties);
        const auto right = value_of(node.right, properties);
        // Both values must exist before they are compared, so even "C0 != 5" is false for a room
        // without C0.
        return left && right && compare(*left, node.comparison, *right);
    }
    }
    return false;
}

}  // namespace rooms
