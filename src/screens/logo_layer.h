#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/scene.h"
#include "engine/render/color_layer.h"

// The maker's logo on a light background, the first screen when no consent
// screen is due.
class LogoLayer : public engine::ColorLayer {
public:
    static constexpr const char* SCENE_NAME = "LogoLayer";
    static constexpr const char* LOGO_IMAGE = "etc/CI_quenlab.png";
    static constexpr float LOGO_SECONDS = 1.0f;

    // A new screen whose only content is a LogoLayer.
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<LogoLayer> create();

    std::string_view kind() const override { return SCENE_NAME; }

private:
    LogoLayer() = default;
    void init();
    // The logo has been shown long enough: on to the next screen.
    void cb_LogoTimer(float dt);

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
};
