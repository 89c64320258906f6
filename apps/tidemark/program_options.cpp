#include "program_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <variant>

#include "game_start.h"

namespace tidemark {
namespace {

using TextField = std::string ProgramOptions::*;
using SwitchField = bool ProgramOptions::*;

struct Flag {
    std::string_view name;
    std::variant<TextField, SwitchField> field;
    std::string_view placeholder;  // what the value is, for --help
    std::string_view help;
};

constexpr std::array<Flag, 15> kFlags{{
    {"--data-dir", &ProgramOptions::dataDirectory, "DIR", "where saves and settings live (default $XDG_DATA_HOME/tidemark)"},
    {"--assets", &ProgramOptions::assetsDirectory, "DIR", "where the game's images, sounds and fonts are"},
    {"--lang", &ProgramOptions::language, "CODE", "device language, e.g. ko_KR (default from the locale)"},
    {"--country", &ProgramOptions::country, "CODE", "device country, e.g. KR (default from the locale)"},
    {"--rooms", &ProgramOptions::roomsAddress, "HOST:PORT", "the tidemark-rooms service for online play"},
    {"--cdn-host", &ProgramOptions::cdnHost, "HOST", "content host (policy version, cross-promotion)"},
    {"--policy-host", &ProgramOptions::policyHost, "HOST", "terms and privacy pages"},
    {"--gdpr-host", &ProgramOptions::gdprHost, "HOST", "GDPR information page"},
    {"--offscreen", &ProgramOptions::offscreen, "", "draw into memory, no window"},
    {"--realtime", &ProgramOptions::realtime, "", "offscreen frames at 60 per second, as in a window"},
    {"--script", &ProgramOptions::scriptFile, "FILE", "run the commands in FILE"},
    {"--game", &ProgramOptions::game, "MODE", "start in a game: ai[:LEVEL 1-5[:white|black]], two, replay:SLOT 1-50"},
    {"--log", &ProgramOptions::log, "", "print one line per event"},
    {"--help", &ProgramOptions::help, "", "print this text"},
    {"--version", &ProgramOptions::version, "", "print the version"},
}};

constexpr std::size_t kHelpColumn = 24;

constexpr std::string_view kProgramFolder = "/tidemark";
constexpr std::string_view kDefaultLanguage = "en_US";
constexpr std::string_view kDefaultCountry = "US";
constexpr int kMaxPort = 65535;

const Flag* find_flag(std::string_view name)
{
    for (const Flag& flag : kFlags) {
        if (flag.name == name)
            return &flag;
    }
    return nullptr;
}

bool is_valid_rooms_address(std::string_view address)
{
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view port = address.substr(colon + 1);
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    return error == std::errc() && end == port.data() + port.size() && number > 0 && number <= kMaxPort;
}

std::string default_data_directory(const EnvironmentLookup& environment)
{
    const std::optional<std::string> xdg = environment("XDG_DATA_HOME");
    if (xdg && !xdg->empty())
        return *xdg + std::string(kProgramFolder);
    const std::optional<std::string> home = environment("HOME");
    if (home && !home->empty())
        return *home + "/.local/share" + std::string(kProgramFolder);
    return {};
}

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
        options.assetsDirectory = defaultAssets;
    const LocaleCodes locale = locale_codes(system_locale(environment));
    if (options.language.empty())
        options.language = locale.language;
    if (options.country.empty())
        options.country = locale.country;
}

// Checks what can be checked before anything starts.
std::string validation_error(const ProgramOptions& options)
{
    if (!options.roomsAddress.empty() && !is_valid_rooms_address(options.roomsAddress))
        return "--rooms wants HOST:PORT, got '" + options.roomsAddress + "'";
    if (!options.game.empty() && !parse_game_start(options.game))
        return "--game wants ai[:LEVEL[:white|black]], two or replay:SLOT, got '" + options.game + "'";
    if (options.dataDirectory.empty())
        return "no data directory: set --data-dir, $XDG_DATA_HOME or $HOME";
    return {};
}

ParsedOptions failure(std::string error)
{
    return ParsedOptions{std::nullopt, std::move(error)};
}

}  // namespace

LocaleCodes locale_codes(std::string_view locale)
{
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view code = locale.substr(0, end);
    if (code.empty() || code == "C" || code == "POSIX")
        return {std::string(kDefaultLanguage), std::string(kDefaultCountry)};
    const std::size_t underscore = code.find('_');
    if (underscore == std::string_view::npos)
        return {std::string(code), {}};
    return {std::string(code), std::string(code.substr(underscore + 1))};
}

ParsedOptions parse_program_options(std::span<const std::string_view> args, const EnvironmentLookup& environment,
                                    const std::string& defaultAssets)
{
    ProgramOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const std::size_t equals = arg.find('=');
        const Flag* flag = find_flag(arg.substr(0, equals));
        if (!flag)
            return failure("unknown argument '" + std::string(arg) + "' (try --help)");
        if (const auto* onOff = std::get_if<SwitchField>(&flag->field)) {
            if (equals != std::string_view::npos)
                return failure(std::string(flag->name) + " takes no value");
            options.*(*onOff) = true;
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return failure(std::string(flag->name) + " needs a value");
        options.*std::get<TextField>(flag->field) = std::string(value);
    }
    fill_defaults(options, environment, defaultAssets);
    std::string error = validation_error(options);
    if (!error.empty())
        return failure(std::move(error));
    return ParsedOptions{std::move(options), {}};
}

std::string usage_text()
{
    std::string text = "Usage: tidemark [OPTIONS]\nPlays Tidemark chess in a window, or offscreen from a script.\n\n";
    for (const Flag& flag : kFlags) {
        std::string usage = "  " + std::string(flag.name) + " " + std::string(flag.placeholder);
        usage.resize(std::max(usage.size() + 1, kHelpColumn), ' ');
        text += usage + std::string(flag.help) + "\n";
    }
    text += "\nScript lines: tap X Y, back, wait SECONDS, wait-idle, background, foreground,\n"
            "host NAME ARGS..., screenshot FILE.png, quit. Lines starting with # are comments.\n";
    return text;
}

}  // namespace tidemark
