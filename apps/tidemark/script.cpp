/*
 * Turns script text into a list of commands, stopping at the first line it cannot use. Each line
 * is cut into words; the first is looked up in a table that also supplies the help synopses, and
 * the rest are checked and stored according to the action found. Nothing is carried out here and
 * no state outlives a call. After an error the commands from earlier lines are still in the
 * result, so an empty error text, not a filled list, tells that the whole script was read.
 */
#include "script.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace tidemark {
namespace {

// The carriage return counts as a blank so that a file with CRLF line ends parses: "quit\r" yields
// the word "quit".
constexpr std::string_view kBlanks = " \t\r";
constexpr char kCommentMark = '#';
constexpr std::string_view kScreenshotExtension = ".png";

struct Verb {
    std::string_view word;
    ScriptAction action;
    std::string_view synopsis;  // for --help
};

// The table's order is the order of the help text. A new action needs an entry here, a larger
// count and a case in read_arguments; a count larger than the entries would leave an empty
// synopsis in the help.
constexpr std::array<Verb, 11> kVerbs{{
    {"tap", ScriptAction::Tap, "tap X Y"},
    {"back", ScriptAction::Back, "back"},
    {"wait", ScriptAction::Wait, "wait SECONDS"},
    {"wait-idle", ScriptAction::WaitIdle, "wait-idle"},
    {"wait-screen", ScriptAction::WaitScreen, "wait-screen NAME SECONDS"},
    {"wait-turn", ScriptAction::WaitTurn, "wait-turn SECONDS"},
    {"background", ScriptAction::Background, "background"},
    {"foreground", ScriptAction::Foreground, "foreground"},
    {"host", ScriptAction::Host, "host NAME ARGS..."},
    {"screenshot", ScriptAction::Screenshot, "screenshot FILE.png"},
    {"quit", ScriptAction::Quit, "quit"},
}};

std::vector<std::string> split_words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t start = line.find_first_not_of(kBlanks);
    while (start != std::string_view::npos) {
        const std::size_t end = line.find_first_of(kBlanks, start);
        // For the last word `end` may be npos: substr then cuts at the end of the line, and the
        // search from npos below finds nothing, which ends the loop.
        words.emplace_back(line.substr(start, end - start));
        start = line.find_first_not_of(kBlanks, end);
    }
    return words;
}

std::optional<ScriptAction> find_action(std::string_view word)
{
    for (const Verb& verb : kVerbs) {
        if (verb.word == word)
            return verb.action;
    }
    return std::nullopt;
}

// Plain decimals only ("-1.5", "2", ".5", "1e3"): no sign '+', no hex.
std::optional<double> parse_number(const std::string& word)
{
    // This also keeps out words strtod would accept, such as "inf" and "nan". It checks
    // characters, not their order, so "1-2" passes here and is refused below, where strtod has
    // stopped after the "1".
    const bool bPlain = !word.empty() && word.find_first_not_of("0123456789.-eE") == std::string::npos;
    if (!bPlain)
        return std::nullopt;
    // strtod rather than from_chars, which not every standard library has
    // for floating point; the program never changes the C locale.
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The engine takes every number as a float: one past its range is no number.
    const bool bFitsFloat = std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
    if (end != word.c_str() + word.size() || !bFitsFloat)
        return std::nullopt;
    return value;
}

// Fills `command` from the words after the verb; returns the reason when
// they do not fit it.
std::string read_arguments(ScriptCommand& command, std::string_view verb, const std::vector<std::string>& args)
{
    const std::string usage = "usage: ";
    switch (command.action) {
    case ScriptAction::Tap: {
        // The count is tested before indexing, so a missing argument ends in the usage message
        // instead of a read past the vector.
        const std::optional<double> x = args.size() == 2 ? parse_number(args[0]) : std::nullopt;
        const std::optional<double> y = args.size() == 2 ? parse_number(args[1]) : std::nullopt;
        if (!x || !y)
            return usage + "tap X Y (design units)";
        command.x = static_cast<float>(*x);
        command.y = static_cast<float>(*y);
        return {};
    }
    case ScriptAction::Wait:
    case ScriptAction::WaitTurn: {
        const std::optional<double> seconds = args.size() == 1 ? parse_number(args[0]) : std::nullopt;
        if (!seconds || *seconds < 0.0)
            return usage + std::string(verb) + " SECONDS (not negative)";
        command.seconds = *seconds;
        return {};
    }
    case ScriptAction::WaitScreen: {
        const std::optional<double> seconds = args.size() == 2 ? parse_number(args[1]) : std::nullopt;
        if (!seconds || *seconds < 0.0)
            return usage + "wait-screen NAME SECONDS (not negative)";
        command.name = args[0];
        command.seconds = *seconds;
        return {};
    }
    case ScriptAction::Host:
        if (args.empty())
            return usage + "host NAME ARGS...";
        command.name = args.front();
        command.args.assign(args.begin() + 1, args.end());
        return {};
    case ScriptAction::Screenshot:
        // The extension is compared case-sensitively: "a.PNG" is refused.
        if (args.size() != 1 || !args[0].ends_with(kScreenshotExtension))
            return usage + "screenshot FILE.png";
        command.name = args[0];
        return {};
    case ScriptAction::Back:
    case ScriptAction::WaitIdle:
    case ScriptAction::Background:
    case ScriptAction::Foreground:
    case ScriptAction::Quit:
        return args.empty() ? std::string() : std::string(verb) + " takes no arguments";
    }
    // The switch has no default, so a compiler can warn when a new action lacks a case; this line
    // answers for a value that matches none.
    return "unhandled command";
}

}  // namespace

// The views point into string literals, so they stay valid for the whole run.
std::vector<std::string_view> script_synopses()
{
    std::vector<std::string_view> synopses;
    for (const Verb& verb : kVerbs)
        synopses.push_back(verb.synopsis);
    return synopses;
}

ParsedScript parse_script(std::string_view text)
{
    ParsedScript script;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a further newline the rest becomes empty and the loop ends after this line; a
        // newline at the very end adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;

        std::vector<std::string> words = split_words(line);
        // split_words yields no empty word, so the inner front() has a character to read. The mark
        // counts at the first word alone: "back # now" passes "#" and "now" as arguments and
        // fails.
        if (words.empty() || words.front().front() == kCommentMark)
            continue;
        const std::optional<ScriptAction> action = find_action(words.front());
        if (!action) {
            script.error = std::to_string(lineNumber) + ": unknown command '" + words.front() + "'";
            return script;
        }
        ScriptCommand command;
        command.action = *action;
        command.line = lineNumber;
        const std::vector<std::string> args(words.begin() + 1, words.end());
        std::string error = read_arguments(command, words.front(), args);
        if (!error.empty()) {
            script.error = std::to_string(lineNumber) + ": " + error;
            return script;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

}  // namespace tidemark
