#pragma once

#include <optional>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/renderer.h"

namespace engine {

class Texture;
class View;

// One walk of the tree over a renderer: maps world rectangles to pixels and
// keeps the stack of clipping rectangles.
class DrawContext {
public:
    DrawContext(Renderer& renderer, const View& view) : m_Renderer(renderer), m_View(view) {}

    // Draws the texels `source` of `texture` onto the rectangle `local` of a
    // node whose space maps to the world by `toWorld`; `rotation` turns it
    // counter-clockwise (degrees) about the rectangle's centre.
    void draw_texture(const Texture& texture, const Rect& source, const Rect& local, const Transform& toWorld,
                      Color4 modulate, float rotation = 0);
    void fill_rect(const Rect& local, const Transform& toWorld, Color4 color);

    // Narrows the clip to `world` (within the current one) until pop_clip.
    void push_clip(const Rect& world);
    void pop_clip();

private:
    void apply_clip();

    Renderer& m_Renderer;
    const View& m_View;
    std::vector<PixelRect> m_vClips;
};

}  // namespace engine
