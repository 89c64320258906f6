/*
 * Implements an image button and a group that can switch its buttons off together. The button's
 * touch listener drives m_bPressed: a touch that begins on the button sets it, movement updates
 * it, and release or cancellation clears it. displayed_texture() and displayed_color() derive the
 * look from that flag and m_bEnabled whenever they are asked, so no state change has to swap
 * images. is_touchable() guards both the start and the end of a touch.
 */
#include "engine/core/button.h"

#include "engine/core/scroll_view.h"

namespace engine {
namespace {

TexturePtr load_optional(std::string_view imagePath)
{
    // Null tells the button that it has no such image and must use its fallback look.
    return imagePath.empty() ? nullptr : TextureCache::shared().load(imagePath);
}

bool is_inside_scroll_view(const Node& node)
{
    for (const Node* pNode = node.parent(); pNode; pNode = pNode->parent()) {
        if (dynamic_cast<const ScrollView*>(pNode))
            return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<Button> Button::create(std::string_view normalImage, std::string_view pressedImage,
                                       std::string_view disabledImage)
{
    return create_with_textures(TextureCache::shared().load(normalImage), load_optional(pressedImage),
                                load_optional(disabledImage));
}

std::unique_ptr<Button> Button::create_with_textures(TexturePtr normal, TexturePtr pressed, TexturePtr disabled)
{
    auto button = std::make_unique<Button>();
    // The grey copy is made from `normal`, so this has to come before the move below empties that
    // pointer.
    if (!disabled)
        disabled = TextureCache::shared().greyscale_of(normal);
    button->set_texture(std::move(normal));
    button->m_pPressedTexture = std::move(pressed);
    button->m_pDisabledTexture = std::move(disabled);
    return button;
}

Button::Button()
{
    m_pListener = add_touch_listener();
    m_pListener->set_swallow(true);
    m_pListener->set_began_handler([this](Vec2 location) { return touch_began(location); });
    // Sliding off the button shows it released, and sliding back shows it pressed again while the
    // touch is still held.
    m_pListener->set_moved_handler([this](Vec2 location) { m_bPressed = hit_test(location); });
    m_pListener->set_ended_handler([this](Vec2 location) { touch_ended(location); });
    m_pListener->set_cancelled_handler([this] { m_bPressed = false; });
}

std::string Button::describe() const
{
    std::string line = Sprite::describe();
    if (!m_bEnabled)
        line += " disabled";
    if (m_bPressed)
        line += " pressed";
    return line;
}

void Button::set_enabled(bool bEnabled)
{
    m_bEnabled = bEnabled;
    if (!bEnabled)
        m_bPressed = false;
}

bool Button::is_touchable() const
{
    if (!m_bEnabled || !is_running() || !is_visible_in_tree())
        return false;
    // One disabled group at any depth above the button is enough to block it.
    for (const Node* pNode = parent(); pNode; pNode = pNode->parent()) {
        const auto* pGroup = dynamic_cast<const ButtonGroup*>(pNode);
        if (pGroup && !pGroup->is_enabled())
            return false;
    }
    return true;
}

bool Button::touch_began(Vec2 location)
{
    // A refused touch leaves the button unchanged and stays free for the listeners below.
    if (!is_touchable() || !hit_test(location))
        return false;
    // Inside a scroll view the touch must reach the view too, which takes
    // it over once the finger drags.
    m_pListener->set_swallow(!is_inside_scroll_view(*this));
    m_bPressed = true;
    return true;
}

void Button::touch_ended(Vec2 location)
{
    m_bPressed = false;
    // Tested again because the button may have been disabled or hidden since the touch began. A
    // release outside it is no click.
    if (!is_touchable() || !hit_test(location) || !m_fnClick)
        return;
    // A copy: the handler may replace itself.
    const ClickHandler handler = m_fnClick;
    handler(*this);
}

const Texture* Button::displayed_texture() const
{
    if (!m_bEnabled && m_pDisabledTexture)
        return m_pDisabledTexture.get();
    if (m_bPressed && m_pPressedTexture)
        return m_pPressedTexture.get();
    return Sprite::displayed_texture();
}

Color3 Button::displayed_color() const
{
    if (!m_bEnabled && m_DisabledTint)
        return modulate(color(), *m_DisabledTint);
    // A pressed image already shows the state, so the tint is only for a button without one.
    const bool bTinted = m_bPressed && !m_pPressedTexture;
    return bTinted ? modulate(color(), m_PressedTint) : color();
}

void Button::set_disabled_tint(Color3 tint)
{
    m_DisabledTint = tint;
    // displayed_texture() would prefer the disabled image; dropping it lets the normal one show
    // with the tint.
    m_pDisabledTexture = nullptr;
}

std::unique_ptr<ButtonGroup> ButtonGroup::create()
{
    return std::make_unique<ButtonGroup>();
}

std::string ButtonGroup::describe() const
{
    return Node::describe() + (m_bEnabled ? "" : " disabled");
}

}  // namespace engine
