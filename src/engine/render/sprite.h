#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/render/texture.h"

namespace engine {

// An image on the screen. Its content size is the part of the texture it
// shows; it is centred on its position unless the anchor says otherwise. A
// sprite whose image is missing shows nothing and has no size.
class Sprite : public Node {
public:
    // `imagePath` is an asset path such as "game/ingame_board.webp".
    static std::unique_ptr<Sprite> create(std::string_view imagePath);
    static std::unique_ptr<Sprite> create_with_texture(TexturePtr texture);

    Sprite();
    std::string_view kind() const override { return "Sprite"; }
    std::string describe() const override;

    // The image
    // Swaps the image for the asset at `imagePath`; false, and the sprite
    // unchanged, when it is missing or damaged.
    bool set_image(std::string_view imagePath);
    // Shows all of `texture` (null shows nothing).
    void set_texture(TexturePtr texture);
    const TexturePtr& texture() const { return m_pTexture; }
    bool has_image() const { return m_pTexture != nullptr; }
    // The asset the image came from, empty for none.
    std::string image_path() const;

    // The part of the texture shown, in texels from its top-left corner
    // (clamped to the texture); the content size follows it.
    void set_texture_rect(const Rect& rect);
    const Rect& texture_rect() const { return m_TextureRect; }

    // Grey rendering: shows a greyscale copy of the texture.
    void set_grey(bool bGrey);
    bool is_grey() const { return m_bGrey; }

protected:
    void draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const override;
    // What is drawn; a subclass shows its state through these.
    virtual const Texture* displayed_texture() const;
    virtual Color3 displayed_color() const { return color(); }

private:
    TexturePtr m_pTexture;
    TexturePtr m_pGreyTexture;
    Rect m_TextureRect;
    bool m_bGrey = false;
};

// Opacity 0..1 and a tint as the modulation of a draw.
Color4 draw_modulation(Color3 tint, float displayedOpacity);

}  // namespace engine
