// The game in a browser page: the desktop program's screens, services and
// host under the page's animation frames. The browser's main thread must
// never block, so main() only starts things: the saved files are read from
// IndexedDB first, and each animation frame runs one turn of the loop.
#include <emscripten.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bridge/host_setters.h"
#include "bridge/remote_hosts.h"
#include "desktop_host.h"
#include "engine/core/director.h"
#include "engine/host/host_bridge.h"
#include "engine/services/audio.h"
#include "engine/services/event_log.h"
#include "engine/services/fetch_http.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "game_start.h"
#include "page_query.h"
#include "program_options.h"
#include "script_runner.h"
#include "rooms/connector.h"
#include "screens/app_delegate.h"
#include "state/tables.h"
#include "toast_presenter.h"
#include "web_browser.h"
#include "websocket_link.h"

extern "C" void tidemark_language_ready();

namespace {

// Where the page's file system keeps what it preloaded and what lasts.
constexpr const char* kDataDirectory = "/data";
constexpr const char* kAssetsDirectory = "/assets";

std::atomic<bool> g_bFilesChanged = false;

void report(const std::string& problem)
{
    std::cerr << "tidemark: " << problem << std::endl;
}

// The data directory lives in IndexedDB: read back before the game starts,
// written back after changes (one copy at a time; a change made meanwhile
// starts another when it ends).
EM_JS(void, mount_lasting_files, (const char* directory), {
    const path = UTF8ToString(directory);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    Module.tidemarkSaving = false;
    Module.tidemarkSaveAgain = false;
    Module.tidemarkSaves = 0;
    FS.syncfs(true, function(error) {
        if (error)
            console.error("tidemark: cannot read the saved files: " + error);
        _tidemark_files_ready();
    });
});

EM_JS(void, save_lasting_files, (), {
    if (Module.tidemarkSaving) {
        Module.tidemarkSaveAgain = true;
        return;
    }
    Module.tidemarkSaving = true;
    const save = function() {
        FS.syncfs(false, function(error) {
            if (error)
                console.error("tidemark: cannot save the files: " + error);
            if (Module.tidemarkSaveAgain) {
                Module.tidemarkSaveAgain = false;
                save();
                return;
            }
            Module.tidemarkSaving = false;
            Module.tidemarkSaves++;
        });
    };
    save();
});

// What each turn cost, in milliseconds, the last kTurnsKept of them, and
// when the first one ended (from the page's start): bench/web reads them.
EM_JS(void, note_turn, (double milliseconds), {
    const kTurnsKept = 1200;
    if (!Module.tidemarkTurnMs) {
        Module.tidemarkTurnMs = [];
        Module.tidemarkFirstFrame = performance.now();
    }
    Module.tidemarkTurnMs.push(milliseconds);
    if (Module.tidemarkTurnMs.length > kTurnsKept)
        Module.tidemarkTurnMs.shift();
});

// Fetches lang-NAME.json and .pack beside the page and writes the files they
// hold; then, whether that worked or not (the game falls back to the
// images without words of a language), the game goes on.
EM_JS(void, load_language_pack, (const char* name), {
    const base = "lang-" + UTF8ToString(name);
    const fetched = (suffix, read) => fetch(base + suffix).then((answer) => {
        if (!answer.ok)
            throw new Error(base + suffix + ": " + answer.status);
        return read(answer);
    });
    Promise.all([fetched(".json", (answer) => answer.json()), fetched(".pack", (answer) => answer.arrayBuffer())])
        .then(([manifest, pack]) => {
            for (const [path, offset, size] of manifest.files) {
                FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
                FS.writeFile(path, new Uint8Array(pack, offset, size));
            }
        })
        .catch((error) => console.error("tidemark: no language pack: " + error))
        .finally(() => _tidemark_language_ready());
});

EM_JS(void, open_in_new_tab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

EM_JS(char*, page_query, (), {
    return stringToNewUTF8(window.location.search);
});

// The browser's language as a locale name ("de-DE" as "de_DE"): what the
// desktop reads from $LANG.
EM_JS(char*, browser_locale, (), {
    return stringToNewUTF8((navigator.language || "").replace("-", "_"));
});

// Only a plain web address leaves the page, in a tab of its own.
bool open_link(const std::string& url)
{
    if (!tidemark::is_web_address(url))
        return false;
    open_in_new_tab(url.c_str());
    return true;
}

// The page's options: the desktop's flags from the address query, the files
// where the page keeps them.
std::optional<tidemark::ProgramOptions> page_options()
{
    char* query = page_query();
    const std::vector<std::string> arguments = tidemark::query_arguments(query);
    free(query);
    std::vector<std::string_view> args(arguments.begin(), arguments.end());
    args.insert(args.end(), {"--data-dir", kDataDirectory, "--assets", kAssetsDirectory});
    char* locale = browser_locale();
    const std::string browserLocale = locale;
    free(locale);
    const auto environment = [&browserLocale](std::string_view name) -> std::optional<std::string> {
        if (name != "LANG" || browserLocale.empty())
            return std::nullopt;
        return browserLocale;
    };
    tidemark::ParsedOptions parsed = tidemark::parse_program_options(args, environment, kAssetsDirectory);
    if (!parsed.options)
        report(parsed.error);
    return std::move(parsed.options);
}

void install_services(const tidemark::ProgramOptions& options)
{
    if (options.log)
        engine::set_event_sink([](std::string_view line) { std::cout << line << std::endl; });
    engine::set_file_change_hook([] { g_bFilesChanged = true; });
    engine::set_settings(
        std::make_unique<engine::Settings>(engine::writable_directory() + std::string(engine::kSettingsFileName)));
    engine::set_audio(engine::make_mixer_audio());
    engine::set_http(engine::make_fetch_http({}));
    setRemoteHosts({options.cdnHost, options.policyHost, options.gdprHost});
    // Online play reaches tidemark-rooms' WebSocket listener named by ?rooms.
    if (const auto endpoints = rooms::parse_endpoints(options.roomsAddress))
        rooms::set_default_connector(tidemark::make_websocket_connector(*endpoints));
}

// Everything the running game holds, for as long as the page lives.
class PageGame {
public:
    explicit PageGame(const tidemark::ProgramOptions& options)
        : m_Director(engine::View::create_window(AppDelegate::VIEW_TITLE)), m_Toasts(m_Director)
    {
        engine::set_host_bridge(tidemark::make_desktop_host({
            options.language,
            options.country,
            [this](const std::string& text) { m_Toasts.show(text); },
            open_link,
        }));
        const auto bytes = [](const std::string& text) { return std::span<const char>(text.data(), text.size()); };
        setCountryLangVername(bytes(options.country), bytes(options.language), bytes(TIDEMARK_VERSION));
        setRewardAdLoaded();
        if (!options.cdnHost.empty())
            tidemark::report_catalogue(options.country);
        m_Director.set_application(&m_Application);
    }

    bool start(const tidemark::ProgramOptions& options)
    {
        if (!m_Director.view() || !m_Director.launch())
            return false;
        if (options.game.empty())
            return true;
        return tidemark::open_game(*tidemark::parse_game_start(options.game));
    }

    // One animation frame.
    void turn()
    {
        const auto start = std::chrono::steady_clock::now();
        m_Director.run_turn();
        note_turn(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (g_bFilesChanged.exchange(false))
            save_lasting_files();
        if (m_Director.has_ended())
            emscripten_cancel_main_loop();
    }

    const engine::Director& director() const { return m_Director; }

private:
    engine::Director m_Director;
    tidemark::ToastPresenter m_Toasts;
    AppDelegate m_Application;
};

void run_turn(void* game)
{
    static_cast<PageGame*>(game)->turn();
}

// The page's game once it runs; the page keeps it until it is closed.
PageGame* g_pGame = nullptr;

std::optional<tidemark::ProgramOptions>& page_options_in_use()
{
    static std::optional<tidemark::ProgramOptions> options;
    return options;
}

}  // namespace

// The saved files are there: the language's images come next.
extern "C" EMSCRIPTEN_KEEPALIVE void tidemark_files_ready()
{
    std::optional<tidemark::ProgramOptions>& options = page_options_in_use();
    options = page_options();
    if (!options)
        return;
    const std::string folder = languageAssetFolder(languageIndexForCode(options->language.c_str()));
    if (folder.empty()) {
        tidemark_language_ready();
        return;
    }
    load_language_pack(folder.substr(folder.rfind('/') + 1).c_str());
}

extern "C" EMSCRIPTEN_KEEPALIVE void tidemark_language_ready()
{
    const std::optional<tidemark::ProgramOptions>& options = page_options_in_use();
    if (!options)
        return;
    if (!engine::set_writable_directory(options->dataDirectory)) {
        report("cannot use data directory " + options->dataDirectory);
        return;
    }
    engine::remove_temporary_leftovers(options->dataDirectory);
    engine::set_asset_search_path({options->assetsDirectory});
    install_services(*options);
    auto* game = new PageGame(*options);
    if (!game->start(*options)) {
        report("the game cannot start");
        return;
    }
    g_pGame = game;
    emscripten_set_main_loop_arg(run_turn, game, 0, false);
}

// Whether the game on the page takes this side's move (or will take no
// more), as a desktop script's wait-turn sees it: the page's tests play
// online on it.
extern "C" EMSCRIPTEN_KEEPALIVE int tidemark_awaits_player()
{
    return g_pGame && tidemark::awaits_player(g_pGame->director()) ? 1 : 0;
}

// Whether changed files are still on their way to IndexedDB (the page's
// tests wait for it before reloading).
extern "C" EMSCRIPTEN_KEEPALIVE int tidemark_files_pending()
{
    return g_bFilesChanged ? 1 : 0;
}

int main()
{
    mount_lasting_files(kDataDirectory);
    return 0;
}
