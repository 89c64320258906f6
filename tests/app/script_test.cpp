/*
 * Hands whole scripts as text to tidemark::parse_script and checks the ParsedScript that comes
 * back, by its command list or by its error text. Expected commands are built by hand with
 * command() and compared as complete lists, so order, line numbers and fields left at their
 * defaults all count. Errors are compared as exact strings that begin with the number of the bad
 * line. The commands are parsed here, not run, so no engine or host is set up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script.h"

namespace {

using tidemark::ParsedScript;
using tidemark::ScriptAction;
using tidemark::ScriptCommand;

// Leaves the fields other than action and line at ScriptCommand's defaults; a test then fills in
// the ones its command uses.
ScriptCommand command(ScriptAction action, int line)
{
    ScriptCommand made;
    made.action = action;
    made.line = line;
    return made;
}

TEST(Script, ReadsEveryCommand)
{
    const ParsedScript script = tidemark::parse_script(
        "# the logo, then the menu\n"
        "\n"
        "wait 1.5\n"
        "tap 360 640.5\n"
        "  back  \r\n"
        "wait-idle\n"
        "background\n"
        "foreground\n"
        "host setRewardAdUndo 3\n"
        "host setCountryLangVername KR ko_KR 1.0.0\n"
        "host setRewardAdLoaded\n"
        "screenshot out/logo.png\n"
        "wait-screen GameScene 7.5\n"
        "wait-turn 20\n"
        "quit");
    ASSERT_EQ(script.error, "");

    ScriptCommand wait = command(ScriptAction::Wait, 3);
    wait.seconds = 1.5;
    ScriptCommand tap = command(ScriptAction::Tap, 4);
    tap.x = 360.0f;
    tap.y = 640.5f;
    // Arguments stay text, so 3 is expected as the string "3". The later setRewardAdLoaded line
    // has none and keeps an empty list.
    ScriptCommand undo = command(ScriptAction::Host, 9);
    undo.name = "setRewardAdUndo";
    undo.args = {"3"};
    ScriptCommand language = command(ScriptAction::Host, 10);
    language.name = "setCountryLangVername";
    language.args = {"KR", "ko_KR", "1.0.0"};
    ScriptCommand loaded = command(ScriptAction::Host, 11);
    loaded.name = "setRewardAdLoaded";
    ScriptCommand screenshot = command(ScriptAction::Screenshot, 12);
    screenshot.name = "out/logo.png";
    ScriptCommand waitScreen = command(ScriptAction::WaitScreen, 13);
    waitScreen.name = "GameScene";
    waitScreen.seconds = 7.5;
    ScriptCommand waitTurn = command(ScriptAction::WaitTurn, 14);
    waitTurn.seconds = 20.0;

    const std::vector<ScriptCommand> expected = {
        wait,     tap,  command(ScriptAction::Back, 5), command(ScriptAction::WaitIdle, 6),
        command(ScriptAction::Background, 7), command(ScriptAction::Foreground, 8),
        undo,     language, loaded, screenshot, waitScreen, waitTurn, command(ScriptAction::Quit, 15),
    };
    EXPECT_EQ(script.commands, expected);
}

TEST(Script, ReportsTheFirstBadLineByNumber)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"wait 1\ntapp 1 2\n", "2: unknown command 'tapp'"},
        {"tap 1\n", "1: usage: tap X Y (design units)"},
        {"tap 1 2 3\n", "1: usage: tap X Y (design units)"},
        {"tap x 2\n", "1: usage: tap X Y (design units)"},
        {"tap 1 nan\n", "1: usage: tap X Y (design units)"},
        {"tap 360 7e55\n", "1: usage: tap X Y (design units)"},
        {"\n\nwait\n", "3: usage: wait SECONDS (not negative)"},
        {"wait -1\n", "1: usage: wait SECONDS (not negative)"},
        {"wait 1s\n", "1: usage: wait SECONDS (not negative)"},
        {"wait inf\n", "1: usage: wait SECONDS (not negative)"},
        {"wait 1e39\n", "1: usage: wait SECONDS (not negative)"},
        {"host\n", "1: usage: host NAME ARGS..."},
        {"screenshot\n", "1: usage: screenshot FILE.png"},
        {"screenshot shot.jpg\n", "1: usage: screenshot FILE.png"},
        {"screenshot a.png b.png\n", "1: usage: screenshot FILE.png"},
        {"quit now\n", "1: quit takes no arguments"},
        {"wait-screen MenuScene\n", "1: usage: wait-screen NAME SECONDS (not negative)"},
        {"wait-screen 5\n", "1: usage: wait-screen NAME SECONDS (not negative)"},
        {"wait-screen MenuScene -1\n", "1: usage: wait-screen NAME SECONDS (not negative)"},
        {"wait-turn\n", "1: usage: wait-turn SECONDS (not negative)"},
        {"wait-turn -1\n", "1: usage: wait-turn SECONDS (not negative)"},
        {"# fine\nback 2\n", "2: back takes no arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedScript script = tidemark::parse_script(c.text);
        EXPECT_EQ(script.error, c.error);
    }
}

TEST(Script, AnEmptyScriptHasNoCommands)
{
    // The third line holds nothing but spaces and must count as blank, not as an unknown command.
    const ParsedScript script = tidemark::parse_script("\n# nothing\n   \n");
    EXPECT_EQ(script.error, "");
    EXPECT_TRUE(script.commands.empty());
}

}  // namespace
