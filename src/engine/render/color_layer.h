#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {

// A rectangle of one colour over its content box (a dimmer, a backdrop). The
// colour is the node's colour, the alpha its opacity.
class ColorLayer : public Node {
public:
    // Covers the visible area unless `size` is given.
    static std::unique_ptr<ColorLayer> create(Color4 color);
    static std::unique_ptr<ColorLayer> create(Color4 color, Size size);

    std::string_view kind() const override { return "ColorLayer"; }

protected:
    void draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const override;
};

}  // namespace engine
