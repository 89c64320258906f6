/*
 * Shows one centred image for LOGO_SECONDS and then moves on. Creating the layer fills it and
 * starts a one-shot timer; when that fires, the callback tries the More screen and otherwise goes
 * to the menu.
 */
#include "screens/logo_layer.h"

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "screens/manager_hooks.h"
#include "state/shared_state.h"
#include "ui/screen_flow.h"

namespace {

constexpr engine::Color3 LOGO_BACKGROUND{250, 250, 250};
constexpr std::uint8_t LOGO_BACKGROUND_ALPHA = 255;

}  // namespace

std::unique_ptr<engine::Scene> LogoLayer::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<LogoLayer> LogoLayer::create()
{
    std::unique_ptr<LogoLayer> layer(new LogoLayer());
    layer->init();
    return layer;
}

void LogoLayer::init()
{
    engine::Director& director = engine::director();
    m_VisibleSize = director.visible_size();
    m_VisibleOrigin = director.visible_origin();

    set_color(LOGO_BACKGROUND);
    set_opacity(LOGO_BACKGROUND_ALPHA);
    set_content_size(m_VisibleSize);

    std::unique_ptr<engine::Sprite> logo = engine::Sprite::create(LOGO_IMAGE);
    // The origin counts when the visible area does not start at 0: origin x 20 and width 600 give
    // 320.
    logo->set_position(m_VisibleOrigin.x + m_VisibleSize.width / 2, m_VisibleOrigin.y + m_VisibleSize.height / 2);
    add_child(std::move(logo));
    schedule_once([this](float dt) { cb_LogoTimer(dt); }, LOGO_SECONDS);
}

void LogoLayer::cb_LogoTimer(float)
{
    // Asked on every run, the first included: asking has effects of its own.
    const bool bMoreViewOk = isMoreViewOk();
    // The result of replaceScreen counts: if the More screen is refused, control falls through to
    // the menu.
    if (bMoreViewOk && !ex_bFirst && replaceScreen(ScreenId::More))
        return;
    replaceScreen(ScreenId::Menu);
}
