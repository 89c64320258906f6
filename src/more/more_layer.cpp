/*
 * Builds a screen that offers twelve apps and leads on to the main menu. The init method copies
 * the entries and image paths out of MoreManager, which must be ready by then; if it is not, init
 * switches straight to the menu. The background is added first because fitting it yields the scale
 * that the icons and buttons share. Positions are mostly fractions of the design area added to the
 * visible origin, with y growing upwards. An icon's tag leads back to its entry, while start,
 * close and the back key all end in to_menu.
 */
#include "more/more_layer.h"

#include <algorithm>

#include "bridge/host_calls.h"
#include "bridge/sound_helpers.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "ui/layout.h"
#include "ui/screen_flow.h"

namespace {

// The layout is measured on the design area.
constexpr float W = 720;
constexpr float H = 1280;
constexpr engine::Color3 PRESSED_TINT{125, 147, 185};
constexpr std::uint8_t INSTALLED_OPACITY = 75;
constexpr float PULSE_SCALE = 1.03f;
constexpr float PULSE_SECONDS = 0.35f;
constexpr float PULSE_PAUSE_SECONDS = 0.01f;
constexpr int BACKGROUND_Z_ORDER = 0;
constexpr int CONTENT_Z_ORDER = 1;

// Fractions of the design area, by MoreManager's layout.
struct MoreLayout {
    float x0;
    float y0;
    float yButtons;
    float xStep;
    float yStep;
    int rows;
    int columns;
};
// Entry 0 serves rows and entry 1 columns. In entry 0 the left edge of column 5 lies at 0.03 + 5 *
// 0.159 = 0.825 of the width, which is 594 of 720.
constexpr MoreLayout LAYOUTS[] = {
    {0.03f, 0.25f, 0.027f, 0.159f, 0.285f, 2, 6},   // rows
    {0.047f, 0.164f, 0.02f, 0.328f, 0.179f, 4, 3},  // columns
};
// add_icons reads m_Icons at every place of the grid, so a larger grid would run past the array
// and a smaller one would leave entries out.
static_assert(LAYOUTS[0].rows * LAYOUTS[0].columns == MoreManager::ICON_COUNT);
static_assert(LAYOUTS[1].rows * LAYOUTS[1].columns == MoreManager::ICON_COUNT);

std::unique_ptr<engine::Button> makeTintedButton(int tag, const std::string& image, engine::Vec2 position,
                                                 engine::Vec2 anchor, float scale,
                                                 engine::Button::ClickHandler onClick)
{
    auto button = makeButton(tag, image, position, anchor, std::move(onClick));
    button->set_pressed_tint(PRESSED_TINT);
    button->set_scale(scale);
    return button;
}

}  // namespace

std::unique_ptr<engine::Scene> MoreLayer::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<MoreLayer> MoreLayer::create()
{
    std::unique_ptr<MoreLayer> layer(new MoreLayer());
    layer->init();
    return layer;
}

void MoreLayer::init()
{
    const engine::Director& director = engine::director();
    m_VisibleSize = director.visible_size();
    m_VisibleOrigin = director.visible_origin();
    const MoreManager& manager = *MoreManager::getInstance();
    if (!manager.getIconlist(m_Icons, m_EtcImages)) {
        // create still returns this layer, but without images, buttons or a back key listener.
        replaceScreen(ScreenId::Menu);
        return;
    }
    const float scale = add_background(m_EtcImages.m_strPath[ETC_BACKGROUND]);
    add_icons(scale, manager.screen());
    add_buttons(scale, manager.screen());
    m_pKeyListener = add_back_key_listener([this] { to_menu(); });
}

void MoreLayer::on_enter()
{
    doAllAdOff();
}

float MoreLayer::add_background(const std::string& image)
{
    const VisibleArea visible{m_VisibleOrigin, m_VisibleSize};
    engine::Sprite& background = *addImage(*this, image, visible.centre(), BACKGROUND_Z_ORDER);
    const engine::Size size = background.content_size();
    // A size of zero would be a divisor below, so such an image stays unscaled and the other
    // elements take scale 1.
    if (size.width <= 0 || size.height <= 0)
        return 1;
    // The background is stretched on each axis to fill the area, but the caller gets the smaller
    // factor so that other images keep their proportions. A 1440 x 1280 image is scaled by 0.5 and
    // 1, and 0.5 is returned.
    const float scaleX = W / size.width;
    const float scaleY = H / size.height;
    background.set_scale(scaleX, scaleY);
    return std::min(scaleX, scaleY);
}

void MoreLayer::add_icons(float scale, std::int8_t screen)
{
    const MoreLayout& layout = LAYOUTS[screen == MoreManager::SCREEN_ROW ? 0 : 1];
    const std::string& backImage = m_EtcImages.m_strPath[ETC_ICON_BACK];
    const std::string& installedImage = m_EtcImages.m_strPath[ETC_INSTALLED_MARK];
    for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            // Places count along a row, and row 0 is the lowest. Row 1, column 2 is place 8 in the
            // 2 x 6 grid and place 5 in the 4 x 3 grid.
            const int index = row * layout.columns + column;
            auto back = engine::Sprite::create(backImage);
            const engine::Size backSize = back->content_size();
            back->set_scale(scale);
            // The layout names the lower left corner while the sprite is placed by its centre,
            // hence the added half of the scaled size.
            back->set_position(m_VisibleOrigin.x + W * (layout.x0 + layout.xStep * column) + scale * backSize.width / 2,
                               m_VisibleOrigin.y + H * (layout.y0 + layout.yStep * row) + scale * backSize.height / 2);
            const _IconInfo& icon = m_Icons[index];
            // The button is a child of back, which already carries the scale, so it takes scale 1
            // and a position in back's unscaled size.
            engine::Button& button = *back->add_child(
                makeTintedButton(index, icon.m_strImage, {backSize.width / 2, backSize.height}, ANCHOR_TOP_CENTRE, 1,
                                 [this](engine::Button& pressed) { menuItemsCallback(pressed); }));
            if (icon.m_nState == 1) {
                button.set_opacity(INSTALLED_OPACITY);
                addImage(button, installedImage, {button.content_size().width / 2, 0}, 0, ANCHOR_BOTTOM_CENTRE);
            }
            add_child(std::move(back), CONTENT_Z_ORDER);
        }
    }
}

void MoreLayer::add_buttons(float scale, std::int8_t screen)
{
    const MoreLayout& layout = LAYOUTS[screen == MoreManager::SCREEN_ROW ? 0 : 1];
    const engine::Vec2 topRight{m_VisibleOrigin.x + m_VisibleSize.width, m_VisibleOrigin.y + m_VisibleSize.height};
    add_child(makeTintedButton(TAG_CLOSE, m_EtcImages.m_strPath[ETC_CLOSE_BUTTON], topRight, ANCHOR_TOP_RIGHT, scale,
                               [this](engine::Button& pressed) { menuStartCallback(pressed); }),
              CONTENT_Z_ORDER);
    const float buttonsY = m_VisibleOrigin.y + H * layout.yButtons;
    add_child(makeTintedButton(TAG_MORE, m_EtcImages.m_strPath[ETC_MORE_BUTTON],
                               {m_VisibleOrigin.x + W * layout.x0, buttonsY}, ANCHOR_BOTTOM_LEFT, scale,
                               [this](engine::Button& pressed) { menuMoreCallback(pressed); }),
              CONTENT_Z_ORDER);

    auto start = makeTintedButton(TAG_START, m_EtcImages.m_strPath[ETC_START_BUTTON], {}, ANCHOR_CENTRE, scale,
                                  [this](engine::Button& pressed) { menuStartCallback(pressed); });
    const engine::Size startSize = start->content_size();
    // The centre is worked out from the wanted right and bottom edges, as the centre anchor lets
    // the pulse grow evenly on all sides. With x0 at 0.03 the right edge stays 21.6 short of 720.
    start->set_position(m_VisibleOrigin.x + W - W * layout.x0 - scale * startSize.width / 2,
                        buttonsY + scale * startSize.height / 2);
    engine::Button& startButton = *add_child(std::move(start), CONTENT_Z_ORDER);
    // Both targets are absolute scales, so each includes the shared scale. One round takes 0.35 +
    // 0.01 + 0.35 = 0.71 seconds.
    startButton.run_action(engine::repeat_forever(
        engine::sequence(engine::scale_to(PULSE_SECONDS, PULSE_SCALE * scale), engine::delay(PULSE_PAUSE_SECONDS),
                         engine::scale_to(PULSE_SECONDS, scale))));
}

void MoreLayer::menuItemsCallback(engine::Button& button)
{
    playEffect(CLICK_SOUND);
    const int index = button.tag();
    // The tag is used as an array index, so a button with another tag, such as TAG_CLOSE, must
    // stop here.
    if (index < 0 || index >= MoreManager::ICON_COUNT)
        return;
    doGameCall(m_Icons[index].m_strPackage.c_str());
}

void MoreLayer::menuStartCallback(engine::Button&)
{
    playEffect(CLICK_SOUND);
    to_menu();
}

void MoreLayer::menuMoreCallback(engine::Button&)
{
    playEffect(CLICK_SOUND);
    doHomepageCall();
}

void MoreLayer::to_menu()
{
    // The listeners go before the switch, so no further tap or back key on this screen can ask for
    // it again.
    remove_all_listeners_in_tree();
    m_pKeyListener = nullptr;
    replaceScreen(ScreenId::Menu);
}
