#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/texture.h"

namespace engine {

// Widths of the fixed borders of a nine-slice image, in texels.
struct Insets {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

// One of the nine pieces: texels of the image (origin top-left) and the
// rectangle of the panel they cover (node space, origin bottom-left).
struct NinePiece {
    Rect source;
    Rect local;
};

// The pieces that stretch an image of `textureSize` with borders `insets`
// over `contentSize`: corners keep their size, edges stretch along one axis,
// the centre along both. A panel smaller than its borders shrinks them in
// proportion. Pieces of no area are left out.
std::vector<NinePiece> nine_slice_pieces(Size textureSize, const Insets& insets, Size contentSize);

// A panel drawn from a nine-slice image at any content size.
class NineSlicePanel : public Node {
public:
    // The borders default to a third of the image on each side.
    static std::unique_ptr<NineSlicePanel> create(std::string_view imagePath, Size contentSize);
    static std::unique_ptr<NineSlicePanel> create(std::string_view imagePath, Size contentSize, const Insets& insets);

    NineSlicePanel();
    std::string_view kind() const override { return "NineSlicePanel"; }
    std::string describe() const override;

    bool has_image() const { return m_pTexture != nullptr; }
    const Insets& insets() const { return m_Insets; }

protected:
    void draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const override;

private:
    TexturePtr m_pTexture;
    Insets m_Insets;
};

}  // namespace engine
