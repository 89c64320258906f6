/*
 * Splits a Color4 into node colour and opacity at creation, and joins the colour with the
 * displayed opacity again when the content box is filled.
 */
#include "engine/render/color_layer.h"

#include "engine/core/director.h"
#include "engine/render/draw_context.h"
#include "engine/render/sprite.h"

namespace engine {

std::unique_ptr<ColorLayer> ColorLayer::create(Color4 color)
{
    // The visible size is read once, here; the layer keeps it as its content size.
    return create(color, Director::current_visible_size());
}

std::unique_ptr<ColorLayer> ColorLayer::create(Color4 color, Size size)
{
    auto layer = std::make_unique<ColorLayer>();
    layer->set_color({color.r, color.g, color.b});
    layer->set_opacity(color.a);
    layer->set_content_size(size);
    return layer;
}

void ColorLayer::draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const
{
    context.fill_rect({{}, content_size()}, nodeToWorld, draw_modulation(color(), displayedOpacity));
}

}  // namespace engine
