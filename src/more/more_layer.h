#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "more/more_manager.h"

// The cross-promotion screen: twelve of the maker's other games in a random
// order, in rows (2 x 6) or columns (4 x 3) as the host asked, from the
// images the catalogue cached. A tap on a game opens its store page; start,
// close and the back key go on to the main menu.
class MoreLayer : public engine::Layer {
public:
    static constexpr const char* SCENE_NAME = "MoreLayer";
    // Icon buttons carry their place 0-11 as their tag.
    static constexpr int TAG_CLOSE = 100;
    static constexpr int TAG_MORE = 101;
    static constexpr int TAG_START = 102;

    // A new screen whose only content is a MoreLayer; one made before the
    // catalogue is ready leads straight on to the main menu.
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<MoreLayer> create();

    std::string_view kind() const override { return SCENE_NAME; }

    void menuItemsCallback(engine::Button& button);
    void menuStartCallback(engine::Button& button);
    void menuMoreCallback(engine::Button& button);

    const std::array<_IconInfo, MoreManager::ICON_COUNT>& icons() const { return m_Icons; }

protected:
    void on_enter() override;

private:
    MoreLayer() = default;
    void init();
    // The background; returns the scale every other element takes.
    float add_background(const std::string& image);
    void add_icons(float scale, std::int8_t screen);
    void add_buttons(float scale, std::int8_t screen);
    void to_menu();

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    std::array<_IconInfo, MoreManager::ICON_COUNT> m_Icons;
    _MoreEtcImgInfo m_EtcImages;
    engine::BackKeyListener* m_pKeyListener = nullptr;
};
