/*
 * Supplies the rectangle to which a clipping node limits its children.
 */
#include "engine/core/clipping_node.h"

namespace engine {

std::unique_ptr<ClippingNode> ClippingNode::create(const Rect& clipRect)
{
    auto node = std::make_unique<ClippingNode>();
    node->m_ClipRect = clipRect;
    return node;
}

std::unique_ptr<ClippingNode> ClippingNode::create()
{
    return std::make_unique<ClippingNode>();
}

std::optional<Rect> ClippingNode::clip_rect() const
{
    // The content box is read on each call, so later size changes count.
    return m_ClipRect ? m_ClipRect : Rect{{}, content_size()};
}

}  // namespace engine
