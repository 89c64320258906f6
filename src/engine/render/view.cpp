/*
 * Keeps the mapping between a design area (y up) and the pixels of an output (y down), and works
 * out window sizes that keep a given shape. A change of frame size, design size or policy ends in
 * fit_design_area, which derives the scales and offsets that both mapping functions read. The free
 * functions hold no state: one shapes a dragged size, one limits it to an area, and the third
 * chains them.
 */
#include "engine/render/view.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Reads the output's size at once, so the renderer must not be null; the create functions check
// that first.
View::View(std::unique_ptr<Renderer> renderer) : m_pRenderer(std::move(renderer))
{
    m_FrameSize = {static_cast<float>(m_pRenderer->output_width()), static_cast<float>(m_pRenderer->output_height())};
    fit_design_area();
}

std::unique_ptr<View> View::create_window(std::string_view title, int width, int height)
{
    auto renderer = create_window_renderer(title, width, height);
    return renderer ? std::make_unique<View>(std::move(renderer)) : nullptr;
}

std::unique_ptr<View> View::create_offscreen(int width, int height)
{
    auto renderer = create_offscreen_renderer(width, height);
    return renderer ? std::make_unique<View>(std::move(renderer)) : nullptr;
}

bool View::set_frame_size(Size size)
{
    if (!m_pRenderer->resize(static_cast<int>(size.width), static_cast<int>(size.height)))
        return false;
    m_FrameSize = size;
    fit_design_area();
    return true;
}

Size shaped_window_size(Size before, Size resized, Size shape)
{
    if (shape.width <= 0 || shape.height <= 0 || resized.width <= 0 || resized.height <= 0)
        return resized;
    const float ratio = shape.width / shape.height;
    // From 405x720 to 505x730 with shape 720x1280 (ratio 0.5625), the width moved 100 against 10 *
    // 0.5625, so it leads and the height becomes 898.
    const bool bWidthLeads = std::abs(resized.width - before.width) >= std::abs(resized.height - before.height) * ratio;
    if (bWidthLeads)
        return {resized.width, std::round(resized.width / ratio)};
    return {std::round(resized.height * ratio), resized.height};
}

Size window_size_within(Size size, Size shape, Size area)
{
    if (shape.width <= 0 || shape.height <= 0 || area.width <= 0 || area.height <= 0)
        return size;
    if (size.width <= area.width && size.height <= area.height)
        return size;
    const float ratio = shape.width / shape.height;
    const bool bWidthOverflows = size.width / area.width > size.height / area.height;
    // Rounding down keeps the width inside: 720x1280 in 1920x1000 gives 562 wide, then 999 high.
    const float width = bWidthOverflows ? area.width : std::min(area.width, std::floor(area.height * ratio));
    // The height follows the width as a drag's shaping does, so the size
    // given back is one that shaping leaves alone.
    return {width, std::min(area.height, std::round(width / ratio))};
}

Size fitted_window_size(Size before, Size resized, Size shape, Size area)
{
    return window_size_within(shaped_window_size(before, resized, shape), shape, area);
}

bool View::handle_screen_size_change(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const Size requested{static_cast<float>(width), static_cast<float>(height)};
    if (requested == m_FrameSize)
        return false;
    if (!set_frame_size(requested))
        return false;
    // The frame is already fitted here; this call matters for turning Unset into Stretch.
    set_design_resolution(m_DesignSize, m_ePolicy == ResolutionPolicy::Unset ? ResolutionPolicy::Stretch : m_ePolicy);
    return true;
}

void View::set_design_resolution(Size designSize, ResolutionPolicy policy)
{
    if (designSize.width <= 0 || designSize.height <= 0)
        return;
    m_DesignSize = designSize;
    m_ePolicy = policy;
    fit_design_area();
}

void View::fit_design_area()
{
    m_fScaleX = m_FrameSize.width / m_DesignSize.width;
    m_fScaleY = m_FrameSize.height / m_DesignSize.height;
    m_fOffsetX = m_fOffsetY = 0;
    if (m_ePolicy != ResolutionPolicy::ShowAll)
        return;
    // The smaller factor lets both sides fit: a 720x1280 design in an 800x720 frame scales by
    // 0.5625 to 405 pixels wide, leaving 197.5 on each side.
    m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
    m_fOffsetX = (m_FrameSize.width - m_DesignSize.width * m_fScaleX) / 2;
    m_fOffsetY = (m_FrameSize.height - m_DesignSize.height * m_fScaleY) / 2;
}

Vec2 View::pixel_to_world(Vec2 pixel) const
{
    return {(pixel.x - m_fOffsetX) / m_fScaleX, (m_FrameSize.height - pixel.y - m_fOffsetY) / m_fScaleY};
}

PixelRect View::world_to_pixels(const Rect& world) const
{
    // The y axis flips, so the top edge in pixels comes from the rectangle's max_y.
    return {m_fOffsetX + world.min_x() * m_fScaleX, m_FrameSize.height - m_fOffsetY - world.max_y() * m_fScaleY,
            world.size.width * m_fScaleX, world.size.height * m_fScaleY};
}

}  // namespace engine
