/*
 * Runs a real GameScene offscreen for the tests: it sets up the engine services and the
 * process-wide game state, turns board squares and button tags into taps, and advances the game in
 * counted frames. start() must come before the calls that tap, settle or read the board, since
 * they go through m_pGame. Game time passes by stepping m_Director, but the computer's search runs
 * on a worker and is waited for in real time. The constructor installs globals that outlive a
 * single fixture, and the destructor takes them back out.
 */
#include "game_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "bridge/message_queue.h"
#include "engine/core/button.h"
#include "engine/host/host_bridge.h"
#include "engine/render/view.h"
#include "engine/services/files.h"
#include "scratch_directory.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"
#include "ui/screen_flow.h"

namespace game_testing {
namespace {

constexpr int SETTLE_FRAME_LIMIT = 10 * FRAMES_PER_SECOND;
// Real time, unlike the frame limit above, because the worker does not depend on stepped frames.
constexpr auto WORKER_LIMIT = std::chrono::seconds(20);

// One directory for the whole run, removed at its end: the save paths are
// filled once per process.
std::filesystem::path save_directory()
{
    static const test_support::ScratchDirectory directory;
    return directory.path();
}

// These globals keep their values from one test to the next in the same process. The play type and
// the sides are left to start().
void reset_shared_state()
{
    std::fill(std::begin(ex_cInfo), std::end(ex_cInfo), 0);
    ex_cInfo[INFO_MUSIC_BYTE] = 1;
    ex_cInfo[INFO_EFFECT_BYTE] = 1;
    std::fill(std::begin(ex_cGameInfo), std::end(ex_cGameInfo), 0);
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 10;
    std::fill(std::begin(ex_cAchieve), std::end(ex_cAchieve), 0);
    std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
    std::fill(std::begin(ex_cGiboName), std::end(ex_cGiboName), 0);
    ex_nUndoItem = 3;
    ex_nPlayer1Win = ex_nPlayer1Lose = ex_nPlayer1Draw = 0;
    ex_nAIScore = 0;
    ex_cLocalGame = 0;
    ex_cAiLevel = 0;
    ex_cPlayer2Class = 12;
    std::strcpy(ex_szPlayer1Flag, "kr");
    std::strcpy(ex_szPlayer2Flag, "us");
    ex_cSelectIdx = 0;
    ex_cLanguage = 1;
    ex_cRewardAdLoad = 0;
    ex_bRewardAdUndo = false;
    ex_bCall = false;
    ex_fScreenScaleX = ex_fScreenScaleY = 1.0f;
    GameScene::m_bReplaceGameScene = false;
}

}  // namespace

GameSceneTest::GameSceneTest() : m_Director(engine::View::create_offscreen())
{
    m_Directory = save_directory();
    // The directory is shared by the whole run, so it is emptied here to keep one test's save
    // files from reaching the next.
    std::filesystem::remove_all(m_Directory);
    std::filesystem::create_directories(m_Directory);
    engine::set_writable_directory(m_Directory.string());
    setSaveDirectory(m_Directory.string());
    engine::set_asset_search_path({TIDEMARK_SOURCE_ASSETS});
    if (engine::View* view = m_Director.view())
        view->set_design_resolution({720, 1280}, engine::ResolutionPolicy::Stretch);

    auto audio = std::make_unique<engine::RecordingAudio>();
    // The raw pointer is taken before ownership moves to the engine. It stays usable until the
    // destructor sets the audio to null; m_pHost works the same way.
    m_pAudio = audio.get();
    engine::set_audio(std::move(audio));
    auto host = std::make_unique<engine::RecordingHostBridge>();
    host->provide_every_method();
    m_pHost = host.get();
    engine::set_host_bridge(std::move(host));

    reset_shared_state();
    BasePopup::clearPopupList();
    clearCommonMsg();
    registerScreen(ScreenId::Menu, [] { return engine::Scene::create(MENU_STAND_IN); });
    setOnlineSession(&m_Session);
}

GameSceneTest::~GameSceneTest()
{
    registerScreen(ScreenId::Menu, {});
    // m_Session is a member of this fixture, so a pointer to it must not stay registered after
    // destruction.
    setOnlineSession(nullptr);
    BasePopup::clearPopupList();
    clearCommonMsg();
    engine::set_host_bridge(nullptr);
    engine::set_audio(nullptr);
}

GameScene& GameSceneTest::start(std::int8_t playType, std::int8_t player1)
{
    // Set before createScene(), so the scene is built with these values in place.
    ex_cPlayType = playType;
    ex_cPlayer1 = player1;
    ex_cPlayer2 = player1 == COLOR_WHITE ? COLOR_BLACK : COLOR_WHITE;
    auto scene = GameScene::createScene();
    // The game is the first child of the created scene. It is fetched before the move below
    // empties `scene`, and m_pGame does not own it.
    m_pGame = static_cast<GameScene*>(scene->children().front().get());
    m_Director.run_with_scene(std::move(scene));
    step_frames(1);
    return *m_pGame;
}

engine::Vec2 GameSceneTest::square_point(int row, int col) const
{
    // Squares are 90 units wide with their centre 45 in, and y grows upwards while rows count down
    // from the top. Row 6, column 4 gives x = origin + 45 + 360 and y = bottom + 45 + 90.
    const float bottom = m_pGame->m_fOriginY + 325 - m_pGame->m_nBoardOffset;
    return {m_pGame->m_fOriginX + 45 + 90.0f * col, bottom + 45 + 90.0f * (7 - row)};
}

void GameSceneTest::tap_square(int row, int col)
{
    m_Director.tap(square_point(row, col));
}

void GameSceneTest::play(const Move& move)
{
    tap_square(move.fromRow, move.fromCol);
    tap_square(move.toRow, move.toCol);
    settle();
}

void GameSceneTest::play_all(std::initializer_list<Move> moves)
{
    for (const Move& move : moves)
        play(move);
}

bool GameSceneTest::tap_button(int tag)
{
    // An open popup hides the screen's buttons from this search: a tag missing from the popup
    // gives false even if the menu has it.
    engine::Node* pRoot = BasePopup::getTopPopup();
    if (!pRoot)
        pRoot = m_pGame->m_pMenu;
    if (!pRoot)
        return false;
    // Null both for an unknown tag and for a node that is not a button.
    auto* pButton = dynamic_cast<engine::Button*>(pRoot->find_by_tag(tag));
    if (!pButton)
        return false;
    const engine::Size size = pButton->content_size();
    m_Director.tap(pButton->convert_to_world_space({size.width / 2, size.height / 2}));
    return true;
}

void GameSceneTest::step_frames(int frames)
{
    for (int i = 0; i < frames; ++i)
        m_Director.step_frame();
}

void GameSceneTest::step_seconds(float seconds)
{
    // Rounds to the nearest frame: at 60 frames a second, 0.33 s is 19.8, plus 0.5 is 20.3, cut to
    // 20.
    step_frames(static_cast<int>(seconds * FRAMES_PER_SECOND + 0.5f));
}

void GameSceneTest::settle()
{
    // on_menu() is tested before m_pGame is read, because the menu then runs in place of the game
    // scene. Reaching the limit ends the loop without failing the test.
    for (int i = 0; i < SETTLE_FRAME_LIMIT && !on_menu(); ++i) {
        const bool bAnnouncing = GameScene::m_cSpineStatus != SPINE_IDLE;
        // A busy game with a popup open is waiting for input, such as a promotion choice, so it
        // counts as settled.
        const bool bMoving = m_pGame->m_bBusy && BasePopup::getPopupCount() == 0;
        if (!bAnnouncing && !bMoving)
            return;
        m_Director.step_frame();
    }
}

bool GameSceneTest::search_asked() const
{
    // Loaded once, so both comparisons see the same value even if the worker changes it in
    // between.
    const std::int8_t state = m_pGame->m_cAiState.load();
    return state == AI_STATE_SEARCH || state == AI_STATE_MOVE_READY;
}

void GameSceneTest::let_computer_move()
{
    for (int i = 0; i < SETTLE_FRAME_LIMIT && !search_asked(); ++i)
        m_Director.step_frame();
    ASSERT_TRUE(search_asked());
    const auto deadline = std::chrono::steady_clock::now() + WORKER_LIMIT;
    // No frame is stepped while waiting, so a finished move stays ready until the step below takes
    // it.
    while (m_pGame->m_cAiState.load() == AI_STATE_SEARCH && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_pGame->m_cAiState.load(), AI_STATE_MOVE_READY);
    // Without this frame settle() could find nothing pending and return before the move had begun.
    m_Director.step_frame();
    settle();
}

void GameSceneTest::post_message(std::initializer_list<int> bytes)
{
    // Bytes not given stay zero. The list may hold at most MESSAGE_SIZE values.
    char message[MESSAGE_SIZE] = {};
    int i = 0;
    for (const int byte : bytes)
        message[i++] = static_cast<char>(byte);
    setCommonMsg(message, MESSAGE_SIZE);
}

int GameSceneTest::count_sound(const std::string& path) const
{
    const std::vector<std::string> played = sounds();
    return static_cast<int>(std::count(played.begin(), played.end(), path));
}

void GameSceneTest::clear_records()
{
    m_pAudio->clear_calls();
    m_pHost->clear_calls();
    // Assigning in place keeps the object's address, so the pointer given to setOnlineSession()
    // remains valid.
    m_Session = RecordingSession();
}

bool GameSceneTest::on_menu() const
{
    const engine::Scene* pScene = m_Director.running_scene();
    return pScene && pScene->name() == MENU_STAND_IN;
}

const GimulSprite* GameSceneTest::sprite_at(int row, int col) const
{
    // Null and hidden sprites are skipped, so a square counts as empty unless a visible piece
    // stands on it.
    for (GimulSprite** ppSide : {m_pGame->m_pWhiteGimul, m_pGame->m_pBlackGimul}) {
        for (int i = 0; i < GAME_PIECES_PER_SIDE; ++i) {
            const GimulSprite* pSprite = ppSide[i];
            if (pSprite && pSprite->is_visible() && pSprite->isOnSquare(row, col))
                return pSprite;
        }
    }
    return nullptr;
}

// Counts occupied squares: two visible sprites on the same square add one.
int GameSceneTest::visible_piece_count() const
{
    int count = 0;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            count += sprite_at(row, col) ? 1 : 0;
    return count;
}

}  // namespace game_testing
