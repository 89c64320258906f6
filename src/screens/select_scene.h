#pragma once

#include <memory>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/render/skeleton.h"
#include "ui/layout.h"

// Between the menu's one-player button and a game against the computer: the
// player picks a colour and one of five levels, then starts. The choice goes
// to the shared state, which the game screen reads.
class SelectScene : public engine::Layer {
public:
    static constexpr const char* SCENE_NAME = "SelectScene";

    // The screen's button tags
    static constexpr int TAG_BACK = 0;
    static constexpr int TAG_WHITE = 1;
    static constexpr int TAG_BLACK = 2;
    static constexpr int TAG_FIRST_LEVEL = 3;
    static constexpr int LEVEL_COUNT = 5;
    static constexpr int TAG_START = TAG_FIRST_LEVEL + LEVEL_COUNT;
    static constexpr int BUTTON_COUNT = TAG_START + 1;

    // A new screen whose only content is a SelectScene.
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<SelectScene> create();

    std::string_view kind() const override { return SCENE_NAME; }

    void cb_menubtn_touched(engine::Button& button);
    // Silences the buttons and every listener before the switch.
    void pre_replaceScene();

    engine::SkeletonAnimation* color_cursor() const { return m_pColorCursor; }
    engine::SkeletonAnimation* level_cursor() const { return m_pLevelCursor; }
    engine::ButtonGroup* menu() const { return m_pMenu; }

private:
    SelectScene() = default;
    void init();
    void build_layout();
    void build_buttons();
    engine::SkeletonAnimation* add_cursor(const char* szAnimation, engine::Vec2 position);

    void choose_colour(std::int8_t player1);
    void choose_level(int level);
    void leave();
    void start();

    VisibleArea area() const { return {m_VisibleOrigin, m_VisibleSize}; }

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    engine::SkeletonAnimation* m_pColorCursor = nullptr;
    engine::SkeletonAnimation* m_pLevelCursor = nullptr;
    engine::ButtonGroup* m_pMenu = nullptr;
    engine::BackKeyListener* m_pKeyListener = nullptr;
};
