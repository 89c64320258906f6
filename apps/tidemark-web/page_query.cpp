/*
 * Turns the page's query string into command-line flags. query_arguments cuts it at each '&' and
 * each pair at its first '=', then argument_for accepts or drops the pair, with percent_decoded
 * applied to the value alone. A dropped pair does not stop the ones after it from being read.
 */
#include "page_query.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tidemark {
namespace {

constexpr std::array kValueFlags{"lang", "country", "rooms", "cdn-host", "policy-host", "gdpr-host", "game"};
constexpr std::string_view kLogFlag = "log";
constexpr std::string_view kLogOn = "1";

std::optional<int> hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// nullopt for a '%' without two hex digits after it, or a decoded control
// character.
std::optional<std::string> percent_decoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so i + 2 = 2 is refused,
            // while "%41" gives 4 * 16 + 1 = 65, an 'A'.
            if (i + 2 >= text.size())
                return std::nullopt;
            const std::optional<int> high = hex_digit(text[i + 1]);
            const std::optional<int> low = hex_digit(text[i + 2]);
            if (!high || !low)
                return std::nullopt;
            c = static_cast<char>(*high * 16 + *low);
            i += 2;
        }
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as control characters
        // where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        decoded.push_back(c);
    }
    return decoded;
}

std::optional<std::string> argument_for(std::string_view name, std::string_view rawValue, bool bHasValue)
{
    const std::optional<std::string> value = percent_decoded(rawValue);
    if (!value)
        return std::nullopt;
    // A bare "log" turns the flag on, but "log=" does not, since its value is present and empty.
    if (name == kLogFlag)
        return !bHasValue || *value == kLogOn ? std::optional<std::string>("--log") : std::nullopt;
    const bool bKnown = std::find(kValueFlags.begin(), kValueFlags.end(), name) != kValueFlags.end();
    if (!bKnown || !bHasValue || value->empty())
        return std::nullopt;
    return "--" + std::string(name) + "=" + *value;
}

}  // namespace

std::vector<std::string> query_arguments(std::string_view query)
{
    if (!query.empty() && query.front() == '?')
        query.remove_prefix(1);
    std::vector<std::string> arguments;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // Steps over the '&' as well; the last pair has none, so min stops at the end.
        query.remove_prefix(std::min(end + 1, query.size()));
        const std::size_t equals = pair.find('=');
        const bool bHasValue = equals != std::string_view::npos;
        // Without '=', equals is npos and the whole pair becomes the name.
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value = bHasValue ? pair.substr(equals + 1) : std::string_view{};
        if (std::optional<std::string> argument = argument_for(name, value, bHasValue))
            arguments.push_back(std::move(*argument));
    }
    return arguments;
}

}  // namespace tidemark
