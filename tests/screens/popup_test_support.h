#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/render/image.h"
#include "engine/render/view.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "service_test_support.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace popup_test {

// Every image a popup test opens, at sizes of its own so that positions
// computed from an image's size are checked too.
struct FixtureImage {
    const char* szPath;
    int width;
    int height;
};

inline constexpr FixtureImage kFixtureImages[] = {
    {"popup/pop_back.webp", 32, 32},
    {"popup/popup_9patch.webp", 60, 60},
    {"popup/close.webp", 60, 60},
    {"popup/bt_yes.webp", 200, 80},
    {"popup/bt_no.webp", 200, 80},
    {"popup/option/option_bt_bgm_on.webp", 140, 140},
    {"popup/option/option_bt_bgm_off.webp", 140, 140},
    {"popup/option/option_bt_effect_on.webp", 140, 140},
    {"popup/option/option_bt_effect_off.webp", 140, 140},
    {"popup/pause/pause_bt_main.webp", 200, 120},
    {"popup/pause/pause_bt_retry.webp", 200, 120},
    {"popup/promotion/promotion_popup.webp", 660, 300},
    {"popup/promotion/promotion_title.webp", 400, 80},
    {"popup/promotion/promotion_bt1.webp", 130, 135},
    {"popup/promotion/promotion_bt2.webp", 130, 135},
    {"game/ingame_piece_w_queen.webp", 90, 90},
    {"game/ingame_piece_w_rook.webp", 90, 90},
    {"game/ingame_piece_w_bishop.webp", 90, 90},
    {"game/ingame_piece_w_knight.webp", 90, 90},
    {"game/ingame_piece_b_queen.webp", 90, 90},
    {"game/ingame_piece_b_rook.webp", 90, 90},
    {"game/ingame_piece_b_bishop.webp", 90, 90},
    {"game/ingame_piece_b_knight.webp", 90, 90},
    {"popup/result/result_popup.webp", 600, 900},
    {"popup/result/result_bar_win.webp", 500, 80},
    {"popup/result/result_bar_lose.webp", 500, 80},
    {"popup/result/result_bar_draw.webp", 500, 80},
    {"popup/result/result_ai.webp", 300, 300},
    {"popup/result/result_1player.webp", 300, 300},
    {"popup/result/result_2player.webp", 300, 300},
    {"popup/result/result_bt_share.webp", 80, 80},
    {"popup/result/kr/result_bt_rematch.webp", 260, 100},
    {"popup/result/jp/result_bt_rematch.webp", 260, 100},
    {"popup/result/en/result_bt_rematch.webp", 260, 100},
    {"test/owner_button.webp", 100, 100},
};

// The result animations, one region each.
inline constexpr const char* kAnimationJson = R"({
  "version": 1,
  "animations": {
    "result_win": { "duration": 1.0, "bones": [ { "region": "part", "keys": [ { "t": 0.0 } ] } ] },
    "result_winner": { "duration": 1.0, "bones": [ { "region": "part", "keys": [ { "t": 0.0 } ] } ] },
    "result_lose": { "duration": 1.0, "bones": [ { "region": "part", "keys": [ { "t": 0.0 } ] } ] },
    "result_draw": { "duration": 1.0, "bones": [ { "region": "part", "keys": [ { "t": 0.0 } ] } ] }
  }
})";
inline constexpr const char* kAnimationAtlas = "image chess.png\nregion part 0 0 16 16\n";

// The fixture assets, written once per process: the engine caches textures
// and animations by asset path.
class FixtureAssets {
public:
    FixtureAssets()
    {
        for (const FixtureImage& image : kFixtureImages)
            writeImage(image.szPath, image.width, image.height);
        writeImage("ani/chess.png", 16, 16);
        engine::write_file_atomically(m_Directory.file("ani/chess.json"), kAnimationJson);
        engine::write_file_atomically(m_Directory.file("ani/chess.atlas"), kAnimationAtlas);
    }

    const std::string& path() const { return m_Directory.path(); }

private:
    void writeImage(const char* szPath, int width, int height) const
    {
        const std::filesystem::path path = m_Directory.file(szPath);
        std::filesystem::create_directories(path.parent_path());
        engine::Image(width, height, {90, 140, 200, 255}).save_png(path.string());
    }

    test_support::ScratchDirectory m_Directory;
};

inline const std::string& fixtureAssets()
{
    static const FixtureAssets s_Assets;
    return s_Assets.path();
}

// A button handler call as the owner screen saw it: the button's tag and the
// kind of the popup on top at that moment.
struct OwnerTap {
    int tag;
    int topKind;

    friend bool operator==(const OwnerTap&, const OwnerTap&) = default;
};

// An owner screen on the offscreen engine: its own button group with one
// button at the top of the screen, a touch listener over the whole screen,
// recording audio and host, and the event log. Popups opened through
// openOnOwner report to onPopupButton, which records what it got.
class PopupScreenTest : public ::testing::Test {
protected:
    static constexpr engine::Vec2 kOwnerButtonPosition{360, 1200};

    PopupScreenTest() : m_Director(makeView())
    {
        engine::set_asset_search_path({fixtureAssets()});
        m_pPreviousAudio = engine::set_audio(std::make_unique<engine::RecordingAudio>());
        auto host = std::make_unique<engine::RecordingHostBridge>();
        m_pHost = host.get();
        m_pHost->provide_every_method();
        m_pPreviousHost = engine::set_host_bridge(std::move(host));

        ex_cInfo[INFO_MUSIC_BYTE] = 1;
        ex_cInfo[INFO_EFFECT_BYTE] = 1;
        ex_cLanguage = 1;
        ex_cPlayType = PLAY_TYPE_AI;
        ex_fScreenScaleX = 1;
        ex_fScreenScaleY = 1;
        BasePopup::clearPopupList();

        auto scene = engine::Scene::create("PopupOwnerScene");
        m_pScene = scene.get();
        buildOwner(*m_pScene);
        m_Director.run_with_scene(std::move(scene));
    }

    ~PopupScreenTest() override
    {
        BasePopup::clearPopupList();
        engine::set_host_bridge(std::move(m_pPreviousHost));
        engine::set_audio(std::move(m_pPreviousAudio));
    }

    // Opens `popup` as an owner screen does, with onPopupButton as listener.
    template <class T>
    T* openOnOwner(std::unique_ptr<T> popup, const char* sound = POPUP_OPEN_SOUND)
    {
        T* pPopup = popup.get();
        const auto listener = [this](engine::Button& button) { onPopupButton(button); };
        return openPopup(m_Owner, std::move(popup), listener, sound) ? pPopup : nullptr;
    }
    // What the owner's handler does on a tap; records it by default.
    virtual void onPopupButton(engine::Button& button)
    {
        m_vOwnerTaps.push_back({button.tag(), BasePopup::getTopPopupType()});
    }

    // A tap at design coordinates, then one frame.
    bool tap(engine::Vec2 location)
    {
        const bool bClaimed = m_Director.tap(location);
        m_Director.step_frame();
        return bClaimed;
    }

    static engine::Button* buttonWithTag(const engine::Node& popup, int tag)
    {
        return dynamic_cast<engine::Button*>(popup.find_by_tag(tag));
    }
    // The centre of a node on the screen, in design units.
    static engine::Vec2 centreOf(const engine::Node& node)
    {
        const engine::Size size = node.content_size();
        return node.convert_to_world_space({size.width / 2, size.height / 2});
    }

    engine::RecordingAudio& audio() { return static_cast<engine::RecordingAudio&>(engine::audio()); }
    engine::RecordingHostBridge& host() { return *m_pHost; }
    std::size_t hostCallCount(std::string_view method) const { return m_pHost->calls_of(method).size(); }
    // The event log's "popup ..." lines.
    std::vector<std::string> popupLogLines() const
    {
        std::vector<std::string> vLines;
        for (const std::string& line : m_Log.lines()) {
            if (line.starts_with("popup "))
                vLines.push_back(line);
        }
        return vLines;
    }

    engine::Director m_Director;
    engine::Scene* m_pScene = nullptr;
    engine::ButtonGroup* m_pOwnerMenu = nullptr;
    engine::TouchListener* m_pOwnerTouch = nullptr;
    PopupOwner m_Owner;
    int m_nOwnerButtonClicks = 0;
    int m_nOwnerTouches = 0;
    std::vector<OwnerTap> m_vOwnerTaps;

private:
    static std::unique_ptr<engine::View> makeView()
    {
        auto view = engine::View::create_offscreen();
        view->set_design_resolution(engine::View::kDefaultDesignSize, engine::ResolutionPolicy::Stretch);
        return view;
    }

    void buildOwner(engine::Scene& scene)
    {
        auto menu = engine::ButtonGroup::create();
        auto button = engine::Button::create("test/owner_button.webp");
        button->set_position(kOwnerButtonPosition);
        button->set_click_handler([this](engine::Button&) { ++m_nOwnerButtonClicks; });
        menu->add_child(std::move(button));
        m_pOwnerMenu = scene.add_child(std::move(menu), 1);
        m_pOwnerTouch = scene.add_touch_listener();
        m_pOwnerTouch->set_began_handler([this](engine::Vec2) {
            ++m_nOwnerTouches;
            return true;
        });
        m_Owner = {&scene, m_pOwnerMenu, m_pOwnerTouch, {}};
    }

    engine_test::EventLogCapture m_Log;
    engine::RecordingHostBridge* m_pHost = nullptr;
    std::unique_ptr<engine::HostBridge> m_pPreviousHost;
    std::unique_ptr<engine::Audio> m_pPreviousAudio;
};

}  // namespace popup_test
