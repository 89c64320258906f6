#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "state/save_files.h"
#include "state_fixture.h"
#include "ui/base_popup.h"

// A tap on a popup button as the owner screen saw it: the button's tag and
// the kind of the popup on top at that moment.
struct OwnerTap {
    int tag;
    int topKind;

    friend bool operator==(const OwnerTap&, const OwnerTap&) = default;
};

// The menu's popups on the offscreen engine with the game's own assets: a
// save directory of its own (from the state suite), recording audio and host,
// an in-memory settings store, and an owner screen that records every button
// its popups report.
class MenuPopupTest : public SaveDirTest {
protected:
    MenuPopupTest() : m_Director(makeView()) {}

    void SetUp() override
    {
        SaveDirTest::SetUp();
        // The writers save where start-up's readers pointed them.
        fillSavePath(g_strInfoName, INFO_FILE_NAME);
        fillSavePath(g_strGameInfoName, GAME_INFO_FILE_NAME);
        engine::set_asset_search_path({TIDEMARK_SOURCE_ASSETS});
        m_pPreviousAudio = engine::set_audio(std::make_unique<engine::RecordingAudio>());
        auto host = std::make_unique<engine::RecordingHostBridge>();
        m_pHost = host.get();
        m_pHost->provide_every_method();
        m_pPreviousHost = engine::set_host_bridge(std::move(host));
        m_pPreviousSettings = engine::set_settings(std::make_unique<engine::Settings>());
        BasePopup::clearPopupList();
        auto scene = engine::Scene::create("PopupOwner");
        m_pScene = scene.get();
        m_Director.run_with_scene(std::move(scene));
    }

    void TearDown() override
    {
        BasePopup::clearPopupList();
        engine::set_settings(std::move(m_pPreviousSettings));
        engine::set_host_bridge(std::move(m_pPreviousHost));
        engine::set_audio(std::move(m_pPreviousAudio));
        SaveDirTest::TearDown();
    }

    // Opens `popup` as the menu does; its buttons report to m_vOwnerTaps.
    template <class T>
    T* open(std::unique_ptr<T> popup)
    {
        T* pPopup = popup.get();
        const auto listener = [this](engine::Button& button) {
            m_vOwnerTaps.push_back({button.tag(), BasePopup::getTopPopupType()});
        };
        if (!openPopup(owner(), std::move(popup), listener))
            return nullptr;
        audio().clear_calls();
        return pPopup;
    }
    // Closes the top popup as the menu does; it is gone after the frame.
    void closeTop()
    {
        closeTopPopup(owner());
        m_Director.step_frame();
    }
    PopupOwner owner() const { return {m_pScene, nullptr, nullptr, {}}; }

    // A tap at design coordinates, then one frame.
    void tap(engine::Vec2 location)
    {
        m_Director.tap(location);
        m_Director.step_frame();
    }
    // A tap on the centre of `node` as it lies on the screen.
    void tapOn(const engine::Node& node) { tap(centreOf(node)); }

    static engine::Vec2 centreOf(const engine::Node& node)
    {
        const engine::Size size = node.content_size();
        return node.convert_to_world_space({size.width / 2, size.height / 2});
    }
    // Where the anchor point of `node` lies on the screen.
    static engine::Vec2 anchorOnScreen(const engine::Node& node)
    {
        const engine::Size size = node.content_size();
        const engine::Vec2 anchor = node.anchor_point();
        return node.convert_to_world_space({size.width * anchor.x, size.height * anchor.y});
    }
    static engine::Button* buttonWithTag(const engine::Node& popup, int tag)
    {
        return dynamic_cast<engine::Button*>(popup.find_by_tag(tag));
    }
    // Every node of `kind` under `root` that is visible through its ancestors.
    template <class T>
    static std::vector<const T*> visibleNodes(const engine::Node& root)
    {
        std::vector<const T*> nodes;
        collect(root, nodes);
        return nodes;
    }
    // The first visible sprite under `root` showing `image`, null when none does.
    static const engine::Sprite* spriteWithImage(const engine::Node& root, std::string_view image)
    {
        for (const engine::Sprite* pSprite : visibleNodes<engine::Sprite>(root)) {
            if (pSprite->image_path() == image)
                return pSprite;
        }
        return nullptr;
    }
    // The texts of the visible labels under `root`, in tree order.
    static std::vector<std::string> visibleTexts(const engine::Node& root)
    {
        std::vector<std::string> texts;
        for (const engine::Label* pLabel : visibleNodes<engine::Label>(root))
            texts.push_back(pLabel->string());
        return texts;
    }

    engine::RecordingAudio& audio() { return static_cast<engine::RecordingAudio&>(engine::audio()); }
    std::size_t hostCallCount(std::string_view method) const { return m_pHost->calls_of(method).size(); }
    engine::RecordingHostBridge& host() { return *m_pHost; }

    engine::Director m_Director;
    engine::Scene* m_pScene = nullptr;
    std::vector<OwnerTap> m_vOwnerTaps;

private:
    static std::unique_ptr<engine::View> makeView()
    {
        auto view = engine::View::create_offscreen();
        view->set_design_resolution(engine::View::kDefaultDesignSize, engine::ResolutionPolicy::Stretch);
        return view;
    }

    template <class T>
    static void collect(const engine::Node& node, std::vector<const T*>& nodes)
    {
        for (const auto& child : node.children()) {
            if (!child->is_visible())
                continue;
            if (const auto* pNode = dynamic_cast<const T*>(child.get()))
                nodes.push_back(pNode);
            collect(*child, nodes);
        }
    }

    engine::RecordingHostBridge* m_pHost = nullptr;
    std::unique_ptr<engine::HostBridge> m_pPreviousHost;
    std::unique_ptr<engine::Audio> m_pPreviousAudio;
    std::unique_ptr<engine::Settings> m_pPreviousSettings;
};
