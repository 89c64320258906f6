#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "consent/gdpr_manager.h"
#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/core/main_thread.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/render/view.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "game/game_scene.h"
#include "more/more_manager.h"
#include "screens/menu_scene.h"
#include "screens/select_scene.h"
#include "service_test_support.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"
#include "ui/screen_flow.h"

namespace menu_test {

// The game's own images, sounds and animation, from the source tree.
inline std::string sourceAssets()
{
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets").string();
}

// Counts what the menu asks of the online connection.
class OnlineProbe final : public OnlineSession {
public:
    void connect(const char*, const char*, int playerClass) override
    {
        ++nConnects;
        nConnectClass = playerClass;
    }
    void disconnect() override { ++nDisconnects; }
    void set_delay_end() override {}
    void send_rematch() override {}
    void send_move(std::int8_t, std::int8_t, std::int8_t, std::int8_t) override {}
    void send_promotion(std::int8_t) override {}

    int nConnects = 0;
    int nConnectClass = 0;
    int nDisconnects = 0;
};

// The menu screens on the offscreen engine: the game's assets, a save
// directory of their own, recording audio and host, an online probe and the
// event log. The menu and set-up screens are the real ones; the game screen
// is an empty stand-in, so that leaving the menu can be seen without
// playing.
class MenuScreenTest : public ::testing::Test {
protected:
    static constexpr const char* GAME_STAND_IN = "GameScene";

    MenuScreenTest() : m_Director(makeView()) {}

    void SetUp() override
    {
        engine::set_asset_search_path({sourceAssets()});
        ASSERT_TRUE(engine::set_writable_directory(m_SaveDirectory.path()));
        useFreshSaveDirectory();
        m_pPreviousAudio = engine::set_audio(std::make_unique<engine::RecordingAudio>());
        auto host = std::make_unique<engine::RecordingHostBridge>();
        m_pHost = host.get();
        m_pHost->provide_every_method();
        m_pPreviousHost = engine::set_host_bridge(std::move(host));
        m_pPreviousSettings = engine::set_settings(std::make_unique<engine::Settings>());
        // Made at start-up, which asks the host for the country.
        GdprManager::purgeGdprManager();
        GdprManager::getInstance();
        m_pPreviousSession = setOnlineSession(&m_Online);
        resetSharedState();
        registerScreen(ScreenId::Menu, &MenuScene::createScene);
        registerScreen(ScreenId::Select, &SelectScene::createScene);
        registerScreen(ScreenId::Game, [] { return engine::Scene::create(GAME_STAND_IN); });
    }

    void TearDown() override
    {
        for (ScreenId screen : {ScreenId::Menu, ScreenId::Select, ScreenId::Game})
            registerScreen(screen, {});
        BasePopup::clearPopupList();
        clearCommonMsg();
        engine::drain_main_thread_tasks();
        GdprManager::purgeGdprManager();
        MoreManager::closeInstance();
        setOnlineSession(m_pPreviousSession);
        engine::set_settings(std::move(m_pPreviousSettings));
        engine::set_host_bridge(std::move(m_pPreviousHost));
        engine::set_audio(std::move(m_pPreviousAudio));
    }

    // A player who has chosen Class 18, English, music and effects on, no
    // online games, no records, the review prompts behind.
    static void resetSharedState()
    {
        std::fill(std::begin(ex_cInfo), std::end(ex_cInfo), 0);
        ex_cInfo[INFO_MUSIC_BYTE] = 1;
        ex_cInfo[INFO_EFFECT_BYTE] = 1;
        ex_cInfo[INFO_REVIEW_BYTE] = 10;
        std::fill(std::begin(ex_cGameInfo), std::end(ex_cGameInfo), 0);
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 18;
        std::fill(std::begin(ex_cGiboName), std::end(ex_cGiboName), 0);
        ex_nPlayer1Win = ex_nPlayer1Lose = ex_nPlayer1Draw = 0;
        ex_cLanguage = 1;
        ex_cLogin = 0;
        ex_cPlayType = PLAY_TYPE_AI;
        ex_cPlayer1 = COLOR_BLACK;
        ex_cPlayer2 = COLOR_WHITE;
        ex_cSelectIdx = 0;
        ex_fScreenScaleX = ex_fScreenScaleY = 1;
        GameScene::m_bReplaceGameScene = false;
        BasePopup::clearPopupList();
        clearCommonMsg();
    }

    // Screens

    // Runs a freshly built main menu, as the logo or a game would.
    MenuScene& startMenu()
    {
        m_Director.run_with_scene(MenuScene::createScene());
        m_Director.step_frame();
        return menu();
    }
    MenuScene& menu() { return layerOf<MenuScene>(); }
    template <class T>
    T& layerOf()
    {
        T* pLayer = dynamic_cast<T*>(m_Director.running_scene()->children().front().get());
        EXPECT_NE(pLayer, nullptr) << "running: " << runningScreen();
        return *pLayer;
    }
    std::string runningScreen() const { return m_Director.running_scene()->name(); }

    // Input, at design coordinates, each followed by one frame

    bool tap(engine::Vec2 location)
    {
        const bool bClaimed = m_Director.tap(location);
        m_Director.step_frame();
        return bClaimed;
    }
    void back()
    {
        m_Director.back_key();
        m_Director.step_frame();
    }
    void wait(float seconds) { m_Director.step_seconds(seconds); }

    // The centre of a node on the screen, in design units.
    static engine::Vec2 centreOf(const engine::Node& node)
    {
        const engine::Size size = node.content_size();
        return node.convert_to_world_space({size.width / 2, size.height / 2});
    }
    static engine::Button* buttonWithTag(const engine::Node& parent, int tag)
    {
        return dynamic_cast<engine::Button*>(parent.find_by_tag(tag));
    }
    // Taps the middle of the running screen's button `tag` (outside popups).
    bool tapScreenButton(int tag)
    {
        engine::Button* pButton = buttonWithTag(*menuGroup(), tag);
        EXPECT_NE(pButton, nullptr) << "no button " << tag;
        return pButton && tap(centreOf(*pButton));
    }
    // Taps the middle of the top popup's button `tag`.
    bool tapPopupButton(int tag)
    {
        BasePopup* pTop = BasePopup::getTopPopup();
        engine::Button* pButton = pTop ? buttonWithTag(*pTop, tag) : nullptr;
        EXPECT_NE(pButton, nullptr) << "no popup button " << tag;
        return pButton && tap(centreOf(*pButton));
    }
    engine::ButtonGroup* menuGroup()
    {
        engine::Node* pLayer = m_Director.running_scene()->children().front().get();
        if (auto* pMenu = dynamic_cast<MenuScene*>(pLayer))
            return pMenu->menu();
        if (auto* pSelect = dynamic_cast<SelectScene*>(pLayer))
            return pSelect->menu();
        return nullptr;
    }

    // Messages as the online manager or the host queues them.
    static void queueMessage(char code, std::int8_t value = 0)
    {
        const char message[MESSAGE_SIZE] = {code, static_cast<char>(value), 0, 0, 0, 0};
        setCommonMsg(message, MESSAGE_SIZE);
    }

    // What was heard and called

    engine::RecordingAudio& audio() { return static_cast<engine::RecordingAudio&>(engine::audio()); }
    std::vector<std::string> effects() { return audio().played_effects(); }
    std::size_t hostCalls(std::string_view method) const { return m_pHost->calls_of(method).size(); }
    engine::RecordingHostBridge& host() { return *m_pHost; }
    const std::vector<std::string>& logLines() const { return m_Log.lines(); }

    static std::int8_t topKind() { return BasePopup::getTopPopupType(); }
    static int popupCount() { return BasePopup::getPopupCount(); }

    // Files

    std::string saveFile(std::string_view name) const { return m_SaveDirectory.file(name); }
    std::vector<std::uint8_t> fileBytes(std::string_view name) const
    {
        const std::optional<std::string> text = engine::read_file(saveFile(name));
        return text ? std::vector<std::uint8_t>(text->begin(), text->end()) : std::vector<std::uint8_t>{};
    }

    engine::Director m_Director;
    OnlineProbe m_Online;

private:
    static std::unique_ptr<engine::View> makeView()
    {
        auto view = engine::View::create_offscreen();
        view->set_design_resolution(engine::View::kDefaultDesignSize, engine::ResolutionPolicy::Stretch);
        return view;
    }

    // The save paths are filled once per process: point them here.
    void useFreshSaveDirectory()
    {
        for (std::string* path :
             {&g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName, &g_strGiboName, &g_strChessGibo})
            path->clear();
        setSaveDirectory(m_SaveDirectory.path());
        fillSavePath(g_strInfoName, INFO_FILE_NAME);
        fillSavePath(g_strGameInfoName, GAME_INFO_FILE_NAME);
    }

    test_support::ScratchDirectory m_SaveDirectory;
    engine_test::EventLogCapture m_Log;
    engine::RecordingHostBridge* m_pHost = nullptr;
    std::unique_ptr<engine::HostBridge> m_pPreviousHost;
    std::unique_ptr<engine::Audio> m_pPreviousAudio;
    std::unique_ptr<engine::Settings> m_pPreviousSettings;
    OnlineSession* m_pPreviousSession = nullptr;
};

}  // namespace menu_test
