#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/render/view.h"
#include "engine/services/files.h"
#include "ui/screen_flow.h"

namespace test_support {

// The game's own images, sounds and fonts, from the source tree.
inline std::string source_assets()
{
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets").string();
}

// Where screenshots for the documentation go: $TIDEMARK_SCREENSHOT_DIR, or
// nowhere when it is not set.
inline std::string screenshot_path(std::string_view name)
{
    const char* directory = std::getenv("TIDEMARK_SCREENSHOT_DIR");
    return directory && *directory ? std::string(directory) + "/" + std::string(name) : std::string();
}

// One screen on the offscreen engine at the 720 x 1280 design size, driven
// as a player would: taps at design coordinates and the back key, each
// followed by a frame. The screens it leads to are empty stand-ins named as
// the real ones, so a switch shows as the running screen's name.
class OffscreenScreens {
public:
    OffscreenScreens() : m_Director(make_view()) {}
    ~OffscreenScreens()
    {
        for (const ScreenId screen : {ScreenId::Agree, ScreenId::Gdpr, ScreenId::Logo, ScreenId::More, ScreenId::Menu})
            registerScreen(screen, {});
    }
    OffscreenScreens(const OffscreenScreens&) = delete;
    OffscreenScreens& operator=(const OffscreenScreens&) = delete;

    // `screen` leads to an empty screen called `name`.
    static void stand_in(ScreenId screen, const char* name)
    {
        registerScreen(screen, [name] { return engine::Scene::create(name); });
    }

    void run(std::unique_ptr<engine::Scene> scene)
    {
        m_Director.run_with_scene(std::move(scene));
        m_Director.step_frame();
    }
    std::string running() const { return m_Director.running_scene()->name(); }
    // The running screen's layer (its first child).
    template <class T>
    T* layer() const
    {
        const auto& children = m_Director.running_scene()->children();
        return children.empty() ? nullptr : dynamic_cast<T*>(children.front().get());
    }

    bool tap(engine::Vec2 location)
    {
        const bool bClaimed = m_Director.tap(location);
        m_Director.step_frame();
        return bClaimed;
    }
    // Taps the middle of the button `tag` under `parent`.
    bool tap_button(const engine::Node& parent, int tag)
    {
        const engine::Button* pButton = button_with_tag(parent, tag);
        EXPECT_NE(pButton, nullptr) << "no button " << tag;
        return pButton && tap(centre_of(*pButton));
    }
    void back()
    {
        m_Director.back_key();
        m_Director.step_frame();
    }
    void wait(float seconds) { m_Director.step_seconds(seconds); }

    static engine::Button* button_with_tag(const engine::Node& parent, int tag)
    {
        return dynamic_cast<engine::Button*>(parent.find_by_tag(tag));
    }
    // The centre of a node on the screen, in design units.
    static engine::Vec2 centre_of(const engine::Node& node)
    {
        const engine::Size size = node.content_size();
        return node.convert_to_world_space({size.width / 2, size.height / 2});
    }

    engine::Director& director() { return m_Director; }

private:
    static std::unique_ptr<engine::View> make_view()
    {
        auto view = engine::View::create_offscreen();
        view->set_design_resolution(engine::View::kDefaultDesignSize, engine::ResolutionPolicy::Stretch);
        return view;
    }

    engine::Director m_Director;
};

}  // namespace test_support
