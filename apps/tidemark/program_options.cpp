/*
 * Turns the words after the program name into a ProgramOptions, or into one error message. The
 * kFlags table drives both sides: define_flags binds its entries to the fields of one
 * ProgramOptions, for CLI11 to fill while parsing or to describe for --help. After parsing come
 * the leftover arguments, then defaults for fields still empty, then validation; that order
 * matters, because an empty field is what marks a flag as not given and the checks look at the
 * filled-in values. Nothing is kept between calls: each builds its own CLI::App.
 */
#include "program_options.h"

#include <CLI/CLI.hpp>

#include <array>
#include <variant>
#include <vector>

#include "game_start.h"
#include "script.h"
#include "rooms/connector.h"
#include "rooms/types.h"

namespace tidemark {
namespace {

using TextField = std::string ProgramOptions::*;
using SwitchField = bool ProgramOptions::*;

// One row of the flag table. The kind of member pointer in `field` decides how the flag parses: a
// text field takes a value, a bool field is a switch that takes none and leaves `placeholder`
// empty.
struct Flag {
    std::string_view name;
    std::variant<TextField, SwitchField> field;
    std::string_view placeholder;  // what the value is, for --help
    std::string_view help;
    std::string_view shortName = {};  // "-h", as every program takes it for --help
};

// Every flag, its field and its help line: what the parser reads and what
// --help (and the man page made from it) shows.
constexpr std::array<Flag, 17> kFlags{{
    {"--data-dir", &ProgramOptions::dataDirectory, "DIR", "where saves and settings live (default $XDG_DATA_HOME/tidemark)"},
    {"--assets", &ProgramOptions::assetsDirectory, "DIR", "where the game's images, sounds and fonts are"},
    {"--lang", &ProgramOptions::language, "CODE", "device language, e.g. ko_KR (default from the locale)"},
    {"--country", &ProgramOptions::country, "CODE", "device country, e.g. KR (default from the locale)"},
    {"--rooms", &ProgramOptions::roomsAddress, "[tls://]HOST:PORT[,...]",
     "the tidemark-rooms front ends for online play, tried in turn; tls:// verifies the server (default "
     "127.0.0.1:7457)"},
    {"--cdn-host", &ProgramOptions::cdnHost, "HOST", "content host (policy version, cross-promotion)"},
    {"--policy-host", &ProgramOptions::policyHost, "HOST", "terms and privacy pages"},
    {"--gdpr-host", &ProgramOptions::gdprHost, "HOST", "GDPR information page"},
    {"--ca-file", &ProgramOptions::caFile, "FILE",
     "trust these certificate authorities for https and tls:// rooms instead of the system's"},
    {"--offscreen", &ProgramOptions::offscreen, "", "draw into memory, no window"},
    {"--realtime", &ProgramOptions::realtime, "", "offscreen and scripted frames at 60 per second, not as fast as possible"},
    {"--script", &ProgramOptions::scriptFile, "FILE", "run the commands in FILE"},
    {"--game", &ProgramOptions::game, "MODE", "start in a game: ai[:LEVEL 1-5[:white|black]], two, replay:SLOT 1-50"},
    {"--log", &ProgramOptions::log, "", "print one line per event"},
    {"--open-links", &ProgramOptions::openLinks, "", "open web pages (store, terms) in the system browser, not just print them"},
    {"--help", &ProgramOptions::help, "", "print this text", "-h"},
    {"--version", &ProgramOptions::version, "", "print the version"},
}};

constexpr const char* kDescription = "Plays Tidemark chess in a window, or offscreen from a script.";
constexpr std::size_t kFooterWidth = 78;

// Used as a pair, when the locale names no language at all; a locale with a language but no
// country leaves the country empty instead.
constexpr std::string_view kDefaultLanguage = "en_US";
constexpr std::string_view kDefaultCountry = "US";
// A phone names Indonesian by Java's old code, "in_ID"; the system locale by
// today's, "id_ID".
constexpr std::string_view kLocaleIndonesian = "id";
constexpr std::string_view kPhoneIndonesian = "in";
constexpr std::string_view kDefaultRoomsHost = "127.0.0.1";  // a server started on this machine
// The help line spells the port out as text while fill_defaults takes it from the constant, so the
// build stops if the two differ.
static_assert(rooms::kDefaultPort == 7457, "the --rooms help line names the server's default port");

// What --help says of scripts: every command the script reader takes, in
// lines of at most kFooterWidth characters.
std::string script_lines_text()
{
    std::string text = "Script lines:";
    std::size_t lineStart = 0;
    const std::vector<std::string_view> synopses = script_synopses();
    for (std::size_t i = 0; i < synopses.size(); ++i) {
        // The punctuation is joined on before measuring, so it counts towards the width.
        const std::string item = std::string(synopses[i]) + (i + 1 < synopses.size() ? "," : ".");
        // The 1 is the joining space. After the 13 characters of "Script lines:" an item of 64
        // still fits (13 + 1 + 64 = 78); one of 65 starts a new line.
        if (text.size() - lineStart + 1 + item.size() > kFooterWidth) {
            text += "\n";
            lineStart = text.size();
        } else {
            text += " ";
        }
        text += item;
    }
    return text + "\nLines starting with # are comments.";
}

// The command line as CLI11 reads it, each flag bound to its field of
// `options`. --help and --version are ordinary switches: the program decides
// what they do.
void define_flags(CLI::App& app, ProgramOptions& options)
{
    app.description(kDescription);
    app.footer(script_lines_text());
    // With no arguments this removes CLI11's built-in help flag, which would otherwise clash with
    // the table's own --help and -h.
    app.set_help_flag();
    // Unknown arguments are collected instead of thrown, so that parse_program_options can name
    // the first one in its own words.
    app.allow_extras();
    for (const Flag& flag : kFlags) {
        // CLI11 takes alternative names as a comma-separated list, here "-h,--help".
        const std::string name = flag.shortName.empty() ? std::string(flag.name)
                                                        : std::string(flag.shortName) + "," + std::string(flag.name);
        const std::string help(flag.help);
        if (const auto* onOff = std::get_if<SwitchField>(&flag.field)) {
            // Without disable_flag_override, "--log=false" would be accepted as a value; now it
            // throws, and value_error words the complaint.
            app.add_flag(name, options.*(*onOff), help)->disable_flag_override();
            continue;
        }
        // The last of several wins, so "--lang ko_KR --lang en_US" gives en_US; by default CLI11
        // reports a repeated single-value option as an error.
        app.add_option(name, options.*std::get<TextField>(flag.field), help)
            ->type_name(std::string(flag.placeholder))
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
}

// CLI11 wants arguments last first. "--flag=" becomes "--flag" and an empty
// value, which CLI11 would otherwise count as a missing one.
std::vector<std::string> reversed_arguments(std::span<const std::string_view> args)
{
    std::vector<std::string> reversed;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        const bool emptyValue = arg->size() > 1 && arg->back() == '=' && arg->starts_with("--");
        // The value goes in before its flag because the list is read from the back: "--script a
        // --game=" becomes "", "--game", "a", "--script". The empty value leaves the field empty,
        // so fill_defaults treats it as not given.
        if (emptyValue)
            reversed.emplace_back();
        reversed.emplace_back(emptyValue ? arg->substr(0, arg->size() - 1) : *arg);
    }
    return reversed;
}

// Our wording for CLI11's complaint about a flag's value, which starts with
// the flag's name ("--script: 1 required FILE missing", "log was given a
// disallowed flag override").
std::string value_error(const CLI::ParseError& error)
{
    const std::string_view what = error.what();
    for (const Flag& flag : kFlags) {
        const std::string_view bare = flag.name.substr(2);
        // The bare name must be followed by a space, but the dashed form is matched by prefix
        // alone. That relies on no flag's name being the beginning of another's, which a new row
        // in kFlags must keep true.
        const bool named = what.starts_with(flag.name) || (what.starts_with(bare) && what.substr(bare.size()).starts_with(' '));
        if (!named)
            continue;
        const bool onOff = std::holds_alternative<SwitchField>(flag.field);
        return std::string(flag.name) + (onOff ? " takes no value" : " needs a value");
    }
    return what.empty() ? std::string("the command line cannot be read") : std::string(what);
}

// The first variable that is set and not empty wins, in the order POSIX gives for messages. An
// empty result makes locale_codes fall back to its default pair.
std::string system_locale(const EnvironmentLookup& environment)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<std::string> value = environment(name);
        if (value && !value->empty())
            return *value;
    }
    return {};
}

void fill_defaults(ProgramOptions& options, const EnvironmentLookup& environment, const std::string& defaultAssets)
{
    if (options.dataDirectory.empty())
        options.dataDirectory = default_data_directory(environment);
    if (options.assetsDirectory.empty())
        options.assetsDirectory = default_assets_directory(defaultAssets);
    // Language and country are filled separately: --lang ko_KR under an en_US locale still gives
    // country US.
    const LocaleCodes locale = locale_codes(system_locale(environment));
    if (options.language.empty())
        options.language = locale.language;
    if (options.country.empty())
        options.country = locale.country;
    if (options.roomsAddress.empty())
        options.roomsAddress = std::string(kDefaultRoomsHost) + ":" + std::to_string(rooms::kDefaultPort);
}

// Checks what can be checked before anything starts.
std::string validation_error(const ProgramOptions& options)
{
    // install_services sets no connector, and reports nothing, when this list does not parse, so a
    // bad one has to be refused here.
    if (!options.roomsAddress.empty() && !rooms::parse_endpoints(options.roomsAddress))
        return "--rooms wants [tls://]HOST:PORT[,[tls://]HOST:PORT...] (all TLS or none), got '" +
               options.roomsAddress + "'";
    // play() dereferences parse_game_start's result for this same text without testing it, so it
    // must be known to parse by then. An empty text means no game was asked for.
    if (!options.game.empty() && !parse_game_start(options.game))
        return "--game wants ai[:LEVEL[:white|black]], two or replay:SLOT, got '" + options.game + "'";
    if (options.dataDirectory.empty())
        return "no data directory: set --data-dir, $XDG_DATA_HOME or $HOME";
    return {};
}

// The missing options are the sign of failure: run_command_line tests them, prints the error and
// returns kExitUsage.
ParsedOptions failure(std::string error)
{
    return ParsedOptions{std::nullopt, std::move(error)};
}

}  // namespace

// Cuts off the encoding and modifier, then splits at the underscore; the language keeps its
// country part. "ko_KR.UTF-8" gives "ko_KR" and "KR", "id_ID" gives "in_ID" and "ID", "ko" gives
// "ko" and no country, and "C.UTF-8" counts as plain "C".
LocaleCodes locale_codes(std::string_view locale)
{
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view code = locale.substr(0, end);
    if (code.empty() || code == "C" || code == "POSIX")
        return {std::string(kDefaultLanguage), std::string(kDefaultCountry)};
    const std::size_t underscore = code.find('_');
    std::string language(code);
    // Compares the whole part before the underscore, so a longer code that merely begins with "id"
    // is left alone.
    if (code.substr(0, underscore) == kLocaleIndonesian)
        language.replace(0, kLocaleIndonesian.size(), kPhoneIndonesian);
    if (underscore == std::string_view::npos)
        return {language, {}};
    return {language, std::string(code.substr(underscore + 1))};
}

ParsedOptions parse_program_options(std::span<const std::string_view> args, const EnvironmentLookup& environment,
                                    const std::string& defaultAssets)
{
    // Declared before the app, which holds references to its fields and writes through them during
    // parse.
    ProgramOptions options;
    CLI::App app{"", "tidemark"};
    define_flags(app, options);
    std::vector<std::string> reversed = reversed_arguments(args);
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return failure(value_error(error));
    }
    // Stray words land here too, not only misspelt flags. A complaint about a flag's value has
    // already returned above, so it takes precedence.
    const std::vector<std::string> unknown = app.remaining();
    if (!unknown.empty())
        return failure("unknown argument '" + unknown.front() + "' (try --help)");
    fill_defaults(options, environment, defaultAssets);
    std::string error = validation_error(options);
    if (!error.empty())
        return failure(std::move(error));
    return ParsedOptions{std::move(options), {}};
}

// Defines the same flags as the parser, bound to a throwaway ProgramOptions that is never parsed
// into.
std::string usage_text()
{
    ProgramOptions unused;
    CLI::App app{"", "tidemark"};
    define_flags(app, unused);
    std::string text = app.help();
    // run_command_line prints the text as it is, so the final newline has to be part of it.
    if (!text.ends_with('\n'))
        text += '\n';
    return text;
}

}  // namespace tidemark
