#include "desktop_program.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "bridge/host_setters.h"
#include "desktop_host.h"
#include "engine/core/director.h"
#include "engine/host/host_bridge.h"
#include "engine/services/audio.h"
#include "engine/services/event_log.h"
#include "engine/services/files.h"
#include "engine/services/http.h"
#include "engine/services/platform.h"
#include "engine/services/settings.h"
#include "game_start.h"
#include "rooms/connector.h"
#include "rooms/tls.h"
#include "screens/app_delegate.h"
#include "bridge/remote_hosts.h"
#include "script.h"
#include "script_runner.h"
#include "toast_presenter.h"
#include "web_browser.h"

namespace tidemark {
namespace {

constexpr const char* kSilentAudioDriver = "dummy";

void report(const std::string& problem)
{
    std::cerr << "tidemark: " << problem << "\n";
}

// The script's commands, or nullopt after reporting why it cannot be run.
std::optional<std::vector<ScriptCommand>> load_script(const std::string& file)
{
    const std::optional<std::string> text = engine::read_file(file);
    if (!text) {
        report("cannot read script " + file);
        return std::nullopt;
    }
    ParsedScript script = parse_script(*text);
    if (!script.error.empty()) {
        report(file + ":" + script.error);
        return std::nullopt;
    }
    return std::move(script.commands);
}

bool prepare_files(const ProgramOptions& options)
{
    const std::string dataDirectory = engine::platform_writable_directory().value_or(options.dataDirectory);
    if (!engine::set_writable_directory(dataDirectory)) {
        report("cannot use data directory " + dataDirectory);
        return false;
    }
    // What a crash between writing a save's copy and renaming it left.
    engine::remove_temporary_leftovers(dataDirectory);
    engine::set_asset_search_path({options.assetsDirectory});
    return true;
}

// Settings, sound, network and the remote hosts for the run.
void install_services(const ProgramOptions& options)
{
    // An offscreen run needs no sound device either (unless one is asked for).
    if (options.offscreen)
        setenv("SDL_AUDIODRIVER", kSilentAudioDriver, 0);
    if (options.log) {
        engine::set_event_sink([](std::string_view line) { std::cout << line << std::endl; });
    }
    engine::set_settings(
        std::make_unique<engine::Settings>(engine::writable_directory() + std::string(engine::kSettingsFileName)));
    engine::set_audio(engine::make_mixer_audio());
    engine::HttpOptions http;
    http.strCaFile = options.caFile;
    engine::set_http(engine::make_curl_http(std::move(http)));
    setRemoteHosts({options.cdnHost, options.policyHost, options.gdprHost});
    // Online play reaches the room service named by --rooms; over TLS it
    // trusts what the HTTPS downloads trust. Authorities that cannot be
    // loaded leave no service to reach, never an unchecked one.
    if (const auto endpoints = rooms::parse_endpoints(options.roomsAddress)) {
        try {
            rooms::set_default_connector(rooms::make_tcp_connector(*endpoints, {}, options.caFile));
        } catch (const rooms::TlsSetupError& failure) {
            std::cerr << "tidemark: online play is off: " << failure.what() << std::endl;
            rooms::set_default_connector(rooms::make_tcp_connector({}));
        }
    }
}

// Puts the services back to their idle stand-ins while everything they
// might call back into still exists; the HTTP worker stops here.
void remove_services()
{
    rooms::set_default_connector(nullptr);
    engine::set_http(nullptr);
    engine::set_audio(nullptr);
    engine::set_settings(nullptr);
    engine::set_event_sink({});
}

std::unique_ptr<engine::View> make_view(bool bOffscreen)
{
    if (bOffscreen)
        return engine::View::create_offscreen();
    return engine::View::create_window(AppDelegate::VIEW_TITLE);
}

// A page the phone would open: in the browser with --open-links, else (or
// when that fails) named on standard error.
bool open_link(const std::string& url, bool bOpen)
{
    if (bOpen && open_in_browser(url))
        return true;
    // Only the consent pages' addresses can lack a host: theirs are flags.
    const char* hint = is_web_address(url) ? "" : " (no host: see --policy-host and --gdpr-host)";
    std::cerr << "tidemark: open " << url << hint << "\n";
    return false;
}

// The desktop host for as long as it lives; its toasts go to `toasts`,
// which must outlive it.
class InstalledHost {
public:
    InstalledHost(const ProgramOptions& options, ToastPresenter& toasts)
    {
        engine::set_host_bridge(make_desktop_host({
            options.language,
            options.country,
            [&toasts](const std::string& text) { toasts.show(text); },
            [bOpen = options.openLinks](const std::string& url) { return open_link(url, bOpen); },
        }));
        // What the phone's activity reports as it starts.
        const auto bytes = [](const std::string& text) { return std::span<const char>(text.data(), text.size()); };
        setCountryLangVername(bytes(options.country), bytes(options.language), bytes(TIDEMARK_VERSION));
        setRewardAdLoaded();
        if (!options.cdnHost.empty())
            report_catalogue(options.country);
    }
    ~InstalledHost() { engine::set_host_bridge(nullptr); }
    InstalledHost(const InstalledHost&) = delete;
    InstalledHost& operator=(const InstalledHost&) = delete;
};

// The host for the run: the desktop's own while it lasts, or none to install.
std::optional<InstalledHost> install_host(HostKind host, const ProgramOptions& options, ToastPresenter& toasts)
{
    if (host != HostKind::Desktop)
        return std::nullopt;
    return std::optional<InstalledHost>(std::in_place, options, toasts);
}

int play(const ProgramOptions& options, HostKind hostKind, const std::optional<std::vector<ScriptCommand>>& script)
{
    std::unique_ptr<engine::View> view = make_view(options.offscreen);
    if (!view) {
        report(options.offscreen ? "cannot make an offscreen surface"
                                 : "no display to open a window on; --offscreen runs without one");
        return kExitFailure;
    }
    engine::Director director(std::move(view));
    ToastPresenter toasts(director);
    const std::optional<InstalledHost> host = install_host(hostKind, options, toasts);
    // Made after the services and gone before them: its end still uses sound.
    AppDelegate application;
    director.set_application(&application);
    if (!director.launch())
        return kExitFailure;
    if (!options.game.empty() && !open_game(*parse_game_start(options.game))) {
        report("cannot start the game '" + options.game + "' (no such record?)");
        return kExitFailure;
    }
    if (!script)
        return director.run();
    const std::string error = run_script(*script, director, {options.realtime});
    if (error.empty())
        return kExitOk;
    report(options.scriptFile + ":" + error);
    return kExitFailure;
}

}  // namespace

int run_program(const ProgramOptions& options, HostKind host)
{
    std::optional<std::vector<ScriptCommand>> script;
    if (!options.scriptFile.empty()) {
        script = load_script(options.scriptFile);
        if (!script)
            return kExitUsage;
    }
    if (!prepare_files(options))
        return kExitFailure;
    install_services(options);
    const int exitCode = play(options, host, script);
    remove_services();
    return exitCode;
}

int run_command_line(std::span<const std::string_view> args, HostKind host)
{
    const auto environment = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const ParsedOptions parsed = parse_program_options(args, environment, TIDEMARK_DEFAULT_ASSETS);
    if (!parsed.options) {
        report(parsed.error);
        return kExitUsage;
    }
    if (parsed.options->help) {
        std::cout << usage_text();
        return kExitOk;
    }
    if (parsed.options->version) {
        std::cout << "tidemark " << TIDEMARK_VERSION << "\n";
        return kExitOk;
    }
    return run_program(*parsed.options, host);
}

}  // namespace tidemark
