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
// 2). A count or a search of one ply runs the same command path.
constexpr std::string_view kShallowPerftDepths[] = {"1"};
constexpr std::string_view kShallowLevels[] = {"1"};

// The session's own word breaks: a line read otherwise ("go perft\v1")
// would pass here as shallow and reach the session as a full search.
constexpr std::string_view kWhitespace = " \t\r\n";

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(kWhitespace, position);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(kWhitespace, start), line.size());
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

// False for a line that would count deeper, or set a level deeper, than a
// fuzz case can afford.
bool is_affordable(std::string_view line)
{
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty())
        return true;
    if (words[0] == "setoption" && contains_level(line))
        return is_one_of(words.back(), kShallowLevels);
    if (words[0] != "go" || words.size() < 2 || words[1] != "perft")
        return true;
    return words.size() != 3 || is_one_of(words[2], kShallowPerftDepths);
}

// A search line bounded to one ply, its own words still read: the session
// takes the last depth given, and a word before it that takes a value
// (wtime, movetime...) can swallow only the first of the two.
std::string bounded(std::string_view line)
{
    const std::vector<std::string_view> words = words_of(line);
    const bool bSearch = !words.empty() && words[0] == "go" && (words.size() < 2 || words[1] != "perft");
    return bSearch ? std::string(line) + " depth 1 depth 1" : std::string(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream out;
    uci::UciSession session(out);
    for (std::string_view line : fuzzing::lines_of(fuzzing::as_text(data, size))) {
        if (!is_affordable(line))
            continue;
        if (!session.handle_line(bounded(line)))
            break;
    }
    return 0;
}
