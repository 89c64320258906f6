#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "program_paths.h"

// The desktop program's command line.
namespace tidemark {

struct ProgramOptions {
    std::string dataDirectory;    // the writable directory: saves, settings, cached images
    std::string assetsDirectory;  // where images, sounds, fonts and animations are found
    std::string language;         // as a phone's host reports it, e.g. "ko_KR"
    std::string country;          // e.g. "KR"
    std::string roomsAddress;     // HOST:PORT of tidemark-rooms; by default on this machine
    std::string cdnHost;          // remote hosts; empty makes their fetches fail
    std::string policyHost;
    std::string gdprHost;
    std::string caFile;           // certificate authorities trusted for https; empty: the system's
    std::string scriptFile;       // run these commands instead of waiting for a player
    std::string game;             // open the game screen at once: ai[:LEVEL[:white|black]], two, replay:SLOT
    bool offscreen = false;
    bool realtime = false;        // a script's waits take real time, frames paced at 60 per second
    bool log = false;
    bool openLinks = false;       // web pages go to the system browser instead of being printed
    bool help = false;
    bool version = false;
};

// The options, or the reason the command line cannot be used.
struct ParsedOptions {
    std::optional<ProgramOptions> options;
    std::string error;
};

// Parses the arguments after the program name. Flags take their value as the
// next argument or after '=' ("--lang ko_KR", "--lang=ko_KR"). Unset values
// come from the environment: the data directory from $XDG_DATA_HOME (else
// $HOME/.local/share) plus "/tidemark", language and country from the first
// of $LC_ALL, $LC_MESSAGES and $LANG; the assets from the installed copy
// beside the program, else from `defaultAssets`.
ParsedOptions parse_program_options(std::span<const std::string_view> args, const EnvironmentLookup& environment,
                                    const std::string& defaultAssets);

struct LocaleCodes {
    std::string language;
    std::string country;
};

// "ko_KR.UTF-8" gives language "ko_KR" and country "KR"; "de" gives "de" and
// no country; "", "C" and "POSIX" give "en_US" and "US". Indonesian is named
// as a phone names it: "id_ID" gives "in_ID".
LocaleCodes locale_codes(std::string_view locale);

// The --help text.
std::string usage_text();

}  // namespace tidemark
