/*
 * Runs the whole command-line program inside the test process, with string streams in place of
 * standard input, output and error. A helper builds the argument list, calls the entry point and
 * returns exit code and both outputs, which the tests then compare. They cover the normal UCI
 * dialogue, the help and version switches, and the refusal of arguments the program does not know.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "uci_program.h"

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The program name goes in front because real arguments start at index 1. The list is taken by
// value, so the insertion does not reach the caller's copy.
Outcome run(std::vector<const char*> args, const std::string& input = "")
{
    args.insert(args.begin(), "tidemark-uci");
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.exitCode = uci::run_uci_program(static_cast<int>(args.size()), args.data(), in, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(UciProgram, WithoutArgumentsItSpeaksUciUntilQuit)
{
    // The second isready follows quit and must stay unanswered; otherwise the output would end in
    // two readyok lines.
    const Outcome outcome = run({}, "uci\nisready\nquit\nisready\n");
    EXPECT_EQ(outcome.exitCode, uci::kExitOk);
    EXPECT_TRUE(outcome.out.ends_with("uciok\nreadyok\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(UciProgram, TheEndOfInputLetsARunningGoAnswer)
{
    // There is no quit here: input stops right after go, and the best move must still be in the
    // output when the program returns.
    const Outcome outcome = run({}, "position startpos moves e2e4\ngo\n");
    EXPECT_EQ(outcome.exitCode, uci::kExitOk);
    EXPECT_TRUE(contains(outcome.out, "\nbestmove ")) << outcome.out;
}

TEST(UciProgram, HelpAndVersionAnswerWithoutSpeakingUci)
{
    const Outcome help = run({"--help"}, "uci\n");
    EXPECT_EQ(help.exitCode, uci::kExitOk);
    EXPECT_TRUE(contains(help.out, "--version")) << help.out;
    EXPECT_TRUE(contains(help.out, "score mate N")) << help.out;
    EXPECT_FALSE(contains(help.out, "uciok"));

    const Outcome version = run({"--version"}, "uci\n");
    EXPECT_EQ(version.exitCode, uci::kExitOk);
    EXPECT_EQ(version.out, "tidemark-uci 1.0.0\n");
}

// The help (and the man page made from it) names every option the engine
// announces, with the range or values a GUI will offer.
TEST(UciProgram, HelpNamesEveryOptionTheEngineAnnounces)
{
    const std::string help = run({"--help"}).out;
    const std::string announced = run({}, "uci\n").out;
    // The groups capture name, minimum and maximum, so Level with 1 and 5 is looked up in the help
    // as "Level 1-5".
    const std::regex spin(R"(option name (\w+) type spin default \d+ min (\d+) max (\d+))");
    // The inner group does not capture, so group 2 holds the whole tail of values, such as " var
    // auto var white var black".
    const std::regex combo(R"(option name (\w+) type combo default \w+((?: var \w+)+))");
    int options = 0;
    std::istringstream lines(announced);
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        std::smatch match;
        if (std::regex_match(line, match, spin)) {
            EXPECT_TRUE(contains(help, match[1].str() + " " + match[2].str() + "-" + match[3].str())) << help;
            ++options;
        } else if (std::regex_match(line, match, combo)) {
            // Dropping the first five characters removes the leading " var ", and the remaining
            // separators become bars, giving "auto|white|black".
            const std::string values = std::regex_replace(match[2].str().substr(5), std::regex(" var "), "|");
            EXPECT_TRUE(contains(help, match[1].str() + " " + values)) << help;
            ++options;
        }
    }
    // Without this count the test would pass when neither pattern matched a line. An option of
    // another type, or a fourth one, has to be dealt with here.
    EXPECT_EQ(options, 3) << announced;
}

TEST(UciProgram, ACommandLineItCannotUseIsRefused)
{
    // An unknown switch, a UCI command given as an argument, and a UCI option written as a switch.
    const std::vector<std::vector<const char*>> cases = {{"--frobnicate"}, {"go"}, {"--level", "3"}};
    for (const std::vector<const char*>& args : cases) {
        SCOPED_TRACE(args.front());
        const Outcome outcome = run(args, "uci\n");
        EXPECT_EQ(outcome.exitCode, uci::kExitUsage);
        EXPECT_EQ(outcome.out, "") << "no UCI is spoken";
        EXPECT_TRUE(contains(outcome.err, args.front())) << outcome.err;
    }
}
