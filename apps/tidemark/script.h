#pragma once

#include <string>
#include <string_view>
#include <vector>

// The commands of a --script file, one per line; blank lines and lines
// starting with '#' are skipped.
namespace tidemark {

enum class ScriptAction { Tap, Back, Wait, WaitIdle, WaitScreen, WaitTurn, Background, Foreground, Host, Screenshot, Quit };

struct ScriptCommand {
    ScriptAction action = ScriptAction::Quit;
    int line = 0;                   // 1-based, for messages
    float x = 0.0f;                 // tap: design units, origin bottom-left
    float y = 0.0f;
    double seconds = 0.0;           // wait: game time; wait-screen, wait-turn: the wall-clock limit
    std::string name;               // host: the entry point; screenshot: the file; wait-screen: the screen
    std::vector<std::string> args;  // host: its arguments as written

    bool operator==(const ScriptCommand&) const = default;
};

struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::string error;  // "LINE: reason" for the first bad line; empty when none
};

ParsedScript parse_script(std::string_view text);

// Every command with its arguments ("tap X Y", "wait-screen NAME SECONDS"),
// in the order --help lists them.
std::vector<std::string_view> script_synopses();

}  // namespace tidemark
