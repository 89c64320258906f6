/*
 * Shows a rectangular part of a shared texture at the node's place, tinted and faded. Image
 * changes go through set_texture, which renews the grey copy and resets the shown part to the
 * whole texture, so a custom texture rectangle has to be set after the image. Drawing picks the
 * plain or the grey texture and stretches the shown part over the node's content size.
 */
#include "engine/render/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_context.h"

namespace engine {

Color4 draw_modulation(Color3 tint, float displayedOpacity)
{
    // Clamped before the cast, because a value outside 0..255 would wrap in eight bits; 0.5 gives
    // 127.5, which lround takes to 128.
    const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(displayedOpacity, 0.0f, 1.0f) * 255));
    return {tint.r, tint.g, tint.b, alpha};
}

std::unique_ptr<Sprite> Sprite::create(std::string_view imagePath)
{
    auto sprite = std::make_unique<Sprite>();
    // A failed load still yields a sprite, one without an image, whereas set_image reports the
    // failure.
    sprite->set_texture(TextureCache::shared().load(imagePath));
    return sprite;
}

std::unique_ptr<Sprite> Sprite::create_with_texture(TexturePtr texture)
{
    auto sprite = std::make_unique<Sprite>();
    sprite->set_texture(std::move(texture));
    return sprite;
}

Sprite::Sprite()
{
    set_anchor_point({0.5f, 0.5f});
}

std::string Sprite::describe() const
{
    std::string line = Node::describe();
    line += has_image() ? " image=" + image_path() : " no-image";
    if (m_bGrey)
        line += " grey";
    return line;
}

bool Sprite::set_image(std::string_view imagePath)
{
    TexturePtr texture = TextureCache::shared().load(imagePath);
    if (!texture)
        return false;
    set_texture(std::move(texture));
    return true;
}

void Sprite::set_texture(TexturePtr texture)
{
    m_pTexture = std::move(texture);
    m_pGreyTexture = m_bGrey ? TextureCache::shared().greyscale_of(m_pTexture) : nullptr;
    set_texture_rect({{}, m_pTexture ? m_pTexture->size() : Size{}});
}

std::string Sprite::image_path() const
{
    return m_pTexture ? m_pTexture->source() : std::string();
}

void Sprite::set_texture_rect(const Rect& rect)
{
    const Size limit = m_pTexture ? m_pTexture->size() : Size{};
    const float left = std::clamp(rect.origin.x, 0.0f, limit.width);
    const float top = std::clamp(rect.origin.y, 0.0f, limit.height);
    // The limit is what remains to the right of the left edge: in a texture 100 wide, x 80 with
    // width 50 becomes width 20.
    const float width = std::clamp(rect.size.width, 0.0f, limit.width - left);
    const float height = std::clamp(rect.size.height, 0.0f, limit.height - top);
    m_TextureRect = {{left, top}, {width, height}};
    set_content_size(m_TextureRect.size);
}

void Sprite::set_grey(bool bGrey)
{
    m_bGrey = bGrey;
    m_pGreyTexture = m_bGrey ? TextureCache::shared().greyscale_of(m_pTexture) : nullptr;
}

const Texture* Sprite::displayed_texture() const
{
    return m_bGrey ? m_pGreyTexture.get() : m_pTexture.get();
}

void Sprite::draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const
{
    const Texture* pTexture = displayed_texture();
    if (!pTexture)
        return;
    context.draw_texture(*pTexture, m_TextureRect, {{}, content_size()}, nodeToWorld,
                         draw_modulation(displayed_color(), displayedOpacity));
}

}  // namespace engine
