/*
 * Turns rectangles in a node's space into pixel rectangles, cuts them to what can be seen and
 * passes them to the renderer. The draw methods apply the node's transform, then the view's
 * mapping, and drop whatever ends up empty. The clip stack is shared state: the draw methods read
 * its top, and push_clip and pop_clip also send it to the renderer, so the two calls must come in
 * pairs around the drawing they limit.
 */
#include "engine/render/draw_context.h"

#include <algorithm>

#include "engine/render/texture.h"
#include "engine/render/view.h"

namespace engine {
namespace {

PixelRect intersect(const PixelRect& a, const PixelRect& b)
{
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet get size 0 instead of a negative one: spans 0..10 and 20..30
    // give left 20, right 10 and width 0.
    return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

bool is_empty(const PixelRect& r)
{
    return r.width <= 0 || r.height <= 0;
}

// The part [from, to) (fractions of 0..1) of a source span, mirrored when the
// span is drawn flipped.
void crop_span(float& start, float& length, float from, float to, bool bFlipped)
{
    // With start 0, length 100 and the part 0.25..1, an unflipped span becomes start 25, length
    // 75. Flipped, the part turns into 0..0.75, giving start 0, length 75.
    if (bFlipped) {
        const float mirroredFrom = 1 - to;
        to = 1 - from;
        from = mirroredFrom;
    }
    // start must move first, while length still holds the uncropped value.
    start += from * length;
    length *= to - from;
}

}  // namespace

void DrawContext::draw_texture(const Texture& texture, const Rect& source, const Rect& local,
                               const Transform& toWorld, Color4 modulate, float rotation)
{
    if (modulate.a == 0 || source.is_empty() || local.is_empty())
        return;
    TextureDraw draw{&texture,           source, m_View.world_to_pixels(toWorld.apply(local)), modulate,
                     -rotation,          toWorld.scale_x < 0, toWorld.scale_y < 0};
    if (is_empty(draw.destination))
        return;
    // A turned rectangle is passed on whole, as the cropping below holds only for edges parallel
    // to the frame's.
    if (rotation != 0) {
        m_Renderer.draw_texture(draw);
        return;
    }
    // Only the visible part is handed on: the software renderer draws nothing
    // for a clip smaller than one texel of a hugely upscaled texture, and
    // skipping what is off the frame is cheaper anyway.
    const Size frame = m_View.frame_size();
    const PixelRect bounds = m_vClips.empty() ? PixelRect{0, 0, frame.width, frame.height} : m_vClips.back();
    const PixelRect visible = intersect(draw.destination, bounds);
    if (is_empty(visible))
        return;
    const PixelRect& whole = draw.destination;
    // The divisions are sound because an empty destination has already returned.
    crop_span(draw.source.origin.x, draw.source.size.width, (visible.x - whole.x) / whole.width,
              (visible.x + visible.width - whole.x) / whole.width, draw.bFlipX);
    crop_span(draw.source.origin.y, draw.source.size.height, (visible.y - whole.y) / whole.height,
              (visible.y + visible.height - whole.y) / whole.height, draw.bFlipY);
    draw.destination = visible;
    m_Renderer.draw_texture(draw);
}

void DrawContext::fill_rect(const Rect& local, const Transform& toWorld, Color4 color)
{
    if (color.a == 0)
        return;
    const Size frame = m_View.frame_size();
    PixelRect area = intersect(m_View.world_to_pixels(toWorld.apply(local)), PixelRect{0, 0, frame.width, frame.height});
    if (!m_vClips.empty())
        area = intersect(area, m_vClips.back());
    if (!is_empty(area))
        m_Renderer.fill_rect(area, color);
}

void DrawContext::push_clip(const Rect& world)
{
    PixelRect clip = m_View.world_to_pixels(world);
    // Each entry is already cut to the one below it, so the top alone is the full clip in force.
    if (!m_vClips.empty())
        clip = intersect(clip, m_vClips.back());
    m_vClips.push_back(clip);
    apply_clip();
}

void DrawContext::pop_clip()
{
    if (m_vClips.empty())
        return;
    m_vClips.pop_back();
    apply_clip();
}

void DrawContext::apply_clip()
{
    // An empty stack sends nullopt, which lifts the clip, unlike a clip of zero size.
    m_Renderer.set_clip(m_vClips.empty() ? std::nullopt : std::optional<PixelRect>(m_vClips.back()));
}

}  // namespace engine
