#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/node.h"
#include "engine/render/sprite.h"

namespace engine {

// An image button. It shows its normal image, its pressed image while a
// finger is on it (by default the normal one tinted grey) and its disabled
// image when disabled (by default the normal one in greyscale). A click is a
// touch that began on the button and ended on it; the handler receives the
// button, whose tag tells which one it was.
class Button : public Sprite {
public:
    using ClickHandler = std::function<void(Button&)>;

    // Empty paths (or missing images) fall back to the defaults above.
    static std::unique_ptr<Button> create(std::string_view normalImage, std::string_view pressedImage = {},
                                          std::string_view disabledImage = {});
    static std::unique_ptr<Button> create_with_textures(TexturePtr normal, TexturePtr pressed = nullptr,
                                                        TexturePtr disabled = nullptr);

    Button();
    std::string_view kind() const override { return "Button"; }
    std::string describe() const override;

    void set_click_handler(ClickHandler handler) { m_fnClick = std::move(handler); }
    // The tint of the pressed look when there is no pressed image (grey by default).
    void set_pressed_tint(Color3 tint) { m_PressedTint = tint; }
    // Disabled, the normal image is shown with this tint instead of the
    // disabled image.
    void set_disabled_tint(Color3 tint);
    void set_enabled(bool bEnabled);
    bool is_enabled() const { return m_bEnabled; }
    // Enabled itself and through every enclosing button group, visible and on
    // the running screen: whether a finger can press it now.
    bool is_touchable() const;
    bool is_pressed() const { return m_bPressed; }

protected:
    const Texture* displayed_texture() const override;
    Color3 displayed_color() const override;

private:
    bool touch_began(Vec2 location);
    void touch_ended(Vec2 location);

    TexturePtr m_pPressedTexture;
    TexturePtr m_pDisabledTexture;
    ClickHandler m_fnClick;
    TouchListener* m_pListener = nullptr;
    Color3 m_PressedTint = colors::kGrey;
    std::optional<Color3> m_DisabledTint;
    bool m_bEnabled = true;
    bool m_bPressed = false;
};

// A group of buttons (its descendants) enabled or disabled as a whole. It
// changes what they accept, not how they look.
class ButtonGroup : public Node {
public:
    static std::unique_ptr<ButtonGroup> create();

    std::string_view kind() const override { return "ButtonGroup"; }
    std::string describe() const override;

    void set_enabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool is_enabled() const { return m_bEnabled; }

private:
    bool m_bEnabled = true;
};

}  // namespace engine
