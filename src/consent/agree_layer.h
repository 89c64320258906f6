#pragma once

#include <memory>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"

// The terms and privacy agreement screen for Korean players: two lines to
// tick, each with a link to its page, and OK once both are ticked. The back
// key ends the application with nothing agreed.
class AgreeLayer : public engine::Layer {
public:
    static constexpr const char* SCENE_NAME = "AgreeLayer";
    static constexpr int TAG_SERVICE_CHECK = 0;
    static constexpr int TAG_PRIVACY_CHECK = 1;
    static constexpr int TAG_SERVICE_LINK = 2;
    static constexpr int TAG_PRIVACY_LINK = 3;
    static constexpr int TAG_OK = 4;

    // A new screen whose only content is an AgreeLayer.
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<AgreeLayer> create();

    std::string_view kind() const override { return SCENE_NAME; }

    void cb_button_touched(engine::Button& button);

    engine::Button* ok_button() const { return m_pOkBtn; }
    engine::Sprite* service_check() const { return m_pServiceCheck; }
    engine::Sprite* privacy_check() const { return m_pPrivacyCheck; }

private:
    AgreeLayer() = default;
    void init();
    void build_board();
    void toggle(bool& bChecked, engine::Sprite& tick);
    void agree();
    void on_back_key();

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    engine::Button* m_pOkBtn = nullptr;
    engine::Sprite* m_pServiceCheck = nullptr;
    engine::Sprite* m_pPrivacyCheck = nullptr;
    engine::BackKeyListener* m_pKeyListener = nullptr;
    bool m_bServiceChecked = false;
    bool m_bPrivacyChecked = false;
};
