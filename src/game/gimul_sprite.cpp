/*
 * Builds piece sprites from an image path or a texture already loaded; without a texture the
 * result is null, so callers must check it.
 */
#include "game/gimul_sprite.h"

#include "engine/render/texture.h"

std::unique_ptr<GimulSprite> GimulSprite::create(std::string_view imagePath)
{
    return createWithTexture(engine::TextureCache::shared().load(imagePath));
}

std::unique_ptr<GimulSprite> GimulSprite::createWithTexture(engine::TexturePtr texture)
{
    if (!texture)
        return nullptr;
    auto sprite = std::make_unique<GimulSprite>();
    sprite->set_texture(std::move(texture));
    return sprite;
}
