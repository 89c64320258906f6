#pragma once

#include <memory>
#include <optional>

#include "engine/core/node.h"

namespace engine {

// Shows its children only inside a rectangle (a rectangular stencil); touches
// outside it miss the children too.
class ClippingNode : public Node {
public:
    // Clips to `clipRect`, in the node's own space.
    static std::unique_ptr<ClippingNode> create(const Rect& clipRect);
    // Clips to the content box.
    static std::unique_ptr<ClippingNode> create();

    std::string_view kind() const override { return "ClippingNode"; }

protected:
    std::optional<Rect> clip_rect() const override;

private:
    std::optional<Rect> m_ClipRect;
};

}  // namespace engine
