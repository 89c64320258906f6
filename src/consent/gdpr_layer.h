#pragma once

#include <memory>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/render/color_layer.h"

// The consent screen at start-up for players under the GDPR regime. Its only
// ways out are agreeing (on to the logo) and the back key (the application
// ends); there is no way to play without consent.
class GdprLayer : public engine::ColorLayer {
public:
    static constexpr const char* SCENE_NAME = "GdprLayer";
    static constexpr float CHECK_SECONDS = 0.05f;
    static constexpr float EXIT_SECONDS = 0.1f;

    // A new screen whose only content is a GdprLayer.
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<GdprLayer> create();

    std::string_view kind() const override { return SCENE_NAME; }

    void cb_GdprTimer(float dt);
    void cb_button_touched(engine::Button& button);
    void cb_ExitTimer(float dt);

    // The board's buttons; null until the board is built.
    engine::ButtonGroup* menu() const { return m_pMenu; }

private:
    GdprLayer() = default;
    void init();
    void build_board();
    void on_back_key();
    // Silences the buttons and the back key before leaving.
    void leave_quietly();
    void to_logo();

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    engine::ButtonGroup* m_pMenu = nullptr;
    engine::BackKeyListener* m_pKeyListener = nullptr;
    engine::TimerId m_nGdprTimer = 0;
};
