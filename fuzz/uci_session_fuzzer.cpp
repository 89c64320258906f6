// The UCI session fed one line at a time, as a chess GUI would.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "fuzz_support.h"
#include "uci_session.h"

namespace {

// The searches themselves are the chess core's, tested on their own; here
// they would take most of the time (a fuzzed position with few pieces
// searches deeper, one with many queens counts millions of nodes at depth
// 2). A count of one ply runs the same command path.
constexpr std::string_view kShallowPerftDepths[] = {"1"};
constexpr std::string_view kShallowLevels[] = {"1"};

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r\v\f", position);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(" \t\r\v\f", start), line.size());
        words.push_back(line.substr(start, end - start));
        position = end;
    }
    return words;
}

bool contains_level(std::string_view line)
{
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("level") != std::string::npos;
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::string_view (&choices)[N])
{
    return std::find(std::begin(choices), std::end(choices), word) != std::end(choices);
}

// False for a line that would search or count deeper than a fuzz case can
// afford.
bool is_affordable(std::string_view line)
{
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty())
        return true;
    if (words[0] == "setoption" && contains_level(line))
        return is_one_of(words.back(), kShallowLevels);
    if (words[0] != "go")
        return true;
    return words.size() >= 2 && words[1] == "perft" && (words.size() != 3 || is_one_of(words[2], kShallowPerftDepths));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream out;
    uci::UciSession session(out);
    for (std::string_view line : fuzzing::lines_of(fuzzing::as_text(data, size))) {
        if (!is_affordable(line))
            continue;
        if (!session.handle_line(line))
            break;
    }
    return 0;
}
