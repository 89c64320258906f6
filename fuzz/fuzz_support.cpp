/*
 * Gives each fuzz case a known starting point and lets it drive the game screen without a window,
 * network or player. State lives in process-wide objects: the save directory, the installed
 * services and a director built on first use. A case calls start_case first, then may install the
 * scripted HTTP, write save files or open the game screen. Taps are turned into design coordinates
 * and sent through the director, so they take the same path as a real touch. Closing the screen at
 * the end keeps its popups and messages out of the next case.
 */
#include "fuzz_support.h"

#include <fstream>

#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "engine/core/button.h"
#include "engine/core/scene.h"
#include "engine/host/host_bridge.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/render/view.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "game/game_scene.h"
#include "load_time_state.h"
#include "scratch_directory.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"
#include "ui/screen_flow.h"

namespace fuzzing {
namespace {

constexpr engine::Size kDesignSize{720, 1280};
constexpr float kHalfSquare = 45.0f;  // the board starts at the left edge
constexpr float kBoardBottom = 325.0f;
// Eight squares of 90 fill the design width of 720 exactly.
constexpr float kSquareSize = 90.0f;
constexpr int kLastRow = 7;
constexpr long kHttpOk = 200;

// The room service is not there: what the screen sends goes nowhere.
class SilentSession : public OnlineSession {
public:
    void connect(const char*, const char*, int) override {}
    void disconnect() override {}
    void set_delay_end() override {}
    void send_rematch() override {}
    void send_move(std::int8_t, std::int8_t, std::int8_t, std::int8_t) override {}
    void send_promotion(std::int8_t) override {}
};

// Returns a value only so that a static initialiser can call it.
bool remember_load_time_state()
{
    rememberLoadTimeState();
    return true;
}

// The game screen while it runs; null once it has been left (the back key
// and the leave button go to the menu's stand-in).
GameScene* running_game()
{
    engine::Scene* pScene = offscreen_director().running_scene();
    if (!pScene || pScene->children().empty())
        return nullptr;
    // The cast gives null when the first child is not a GameScene, so callers can tap at any time
    // and need not know which screen runs.
    return dynamic_cast<GameScene*>(pScene->children().front().get());
}

}  // namespace

std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

std::vector<std::string_view> lines_of(std::string_view text)
{
    // A final '\n' adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", "" and
    // "b". The views point into the caller's buffer, which must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Removed, with what the last case left in it, when the process ends.
const std::filesystem::path& save_directory()
{
    static const test_support::ScratchDirectory scratch;
    static const std::filesystem::path directory = scratch.path();
    return directory;
}

void start_case()
{
    // Runs on the first case only, and has to come before the restore below, which needs the
    // remembered state.
    static const bool bRemembered = remember_load_time_state();
    (void)bRemembered;
    restoreLoadTimeState();
    std::filesystem::remove_all(save_directory());
    std::filesystem::create_directories(save_directory());
    setSaveDirectory(save_directory().string());
    engine::set_writable_directory(save_directory().string());
    engine::set_settings(std::make_unique<engine::Settings>((save_directory() / "settings.json").string()));
}

void write_save_file(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    // The stream closes on return, so the bytes are written out before the case goes on to load
    // the file.
    std::ofstream file(save_directory() / fileName, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ScriptedHttp::get(const std::string& url, engine::HttpCallback done)
{
    m_vWaiting.push_back({url, std::move(done)});
}

bool ScriptedHttp::answer_next(long status, std::string body)
{
    if (m_vWaiting.empty())
        return false;
    // Taken off the queue before its callback runs, because the callback may call get() again and
    // so change the vector.
    Request request = std::move(m_vWaiting.front());
    m_vWaiting.erase(m_vWaiting.begin());
    engine::HttpResponse response;
    response.url = request.url;
    // For any other URL the response keeps its default fields apart from the URL, whatever status
    // and body the case chose.
    if (engine::is_fetchable_url(request.url)) {
        response.succeeded = status == kHttpOk;
        response.status = status;
        response.body = std::move(body);
        response.finalUrl = request.url;
    }
    request.done(response);
    return true;
}

std::string ScriptedHttp::next_url() const
{
    return m_vWaiting.empty() ? std::string() : m_vWaiting.front().url;
}

void ScriptedHttp::fail_all()
{
    // Status 0 is not 200, so each answer counts as failed. Requests that a callback adds
    // meanwhile are failed too, so a callback that always asks again would keep this looping.
    while (answer_next(0, {})) {
    }
}

ScriptedHttp& scripted_http()
{
    auto http = std::make_unique<ScriptedHttp>();
    ScriptedHttp& installed = *http;
    engine::set_http(std::move(http));
    return installed;
}

engine::Director& offscreen_director()
{
    // Held by a plain pointer and never deleted, so no engine teardown runs among the static
    // destructors at exit.
    static engine::Director* pDirector = [] {
        auto* director = new engine::Director(engine::View::create_offscreen());
        engine::set_asset_search_path({TIDEMARK_SOURCE_ASSETS});
        director->view()->set_design_resolution(kDesignSize, engine::ResolutionPolicy::Stretch);
        engine::set_audio(std::make_unique<engine::RecordingAudio>());
        auto host = std::make_unique<engine::RecordingHostBridge>();
        host->provide_every_method();
        engine::set_host_bridge(std::move(host));
        registerScreen(ScreenId::Menu, [] { return engine::Scene::create("MenuStandIn"); });
        static SilentSession session;
        setOnlineSession(&session);
        return director;
    }();
    return *pDirector;
}

void open_game_screen(std::int8_t playType, std::int8_t player1)
{
    engine::Director& director = offscreen_director();
    BasePopup::clearPopupList();
    clearCommonMsg();
    GameScene::m_bReplaceGameScene = false;
    ex_cPlayType = playType;
    ex_cPlayer1 = player1;
    ex_cPlayer2 = player1 == COLOR_WHITE ? COLOR_BLACK : COLOR_WHITE;
    director.run_with_scene(GameScene::createScene());
    director.step_frame();
}

void tap_square(int row, int col)
{
    const GameScene* pGame = running_game();
    if (!pGame)
        return;
    // Rows count from the top but y grows upwards, hence the flip. With origin and offset 0, row 7
    // is at y 370, row 0 at y 1000, and column 7 at x 675.
    const float bottom = pGame->m_fOriginY + kBoardBottom - pGame->m_nBoardOffset;
    offscreen_director().tap(
        {pGame->m_fOriginX + kHalfSquare + kSquareSize * col, bottom + kHalfSquare + kSquareSize * (kLastRow - row)});
}

void tap_button(int tag)
{
    // An open popup hides the screen's own buttons: a tag missing from it is not looked up in the
    // menu.
    engine::Node* pRoot = BasePopup::getTopPopup();
    if (GameScene* pGame = running_game(); !pRoot && pGame)
        pRoot = pGame->m_pMenu;
    auto* pButton = pRoot ? dynamic_cast<engine::Button*>(pRoot->find_by_tag(tag)) : nullptr;
    if (!pButton)
        return;
    const engine::Size size = pButton->content_size();
    offscreen_director().tap(pButton->convert_to_world_space({size.width / 2, size.height / 2}));
}

void close_screen()
{
    engine::Director& director = offscreen_director();
    director.run_with_scene(engine::Scene::create("Between"));
    director.step_frame();
    BasePopup::clearPopupList();
    clearCommonMsg();
}

}  // namespace fuzzing
