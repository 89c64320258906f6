/*
 * Draws an image stretched over a panel while its borders keep their thickness as long as the
 * panel has room for them. split_axis cuts one axis into a first cap, a middle and a last cap,
 * both in the image and on the panel. nine_slice_pieces crosses the columns with the rows to get
 * pairs of source and target rectangles, and the panel's draw sends each pair to the context with
 * the same texture and tint.
 */
#include "engine/render/nine_slice.h"

#include <array>

#include "engine/render/draw_context.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {

// One axis of the grid: where its three bands start and how long they are,
// in the image and on the panel.
struct Bands {
    std::array<float, 3> sourceStart;
    std::array<float, 3> sourceLength;
    std::array<float, 3> localStart;
    std::array<float, 3> localLength;
};

// An image 30 long with caps of 10 and 10 on a panel 100 long gives source bands of 10, 10, 10 and
// local bands of 10, 80, 10, the last starting at 90. Only the middle band stretches.
Bands split_axis(float textureLength, float firstCap, float lastCap, float contentLength)
{
    // Borders wider than the image (a damaged setting) are cut to fit it.
    if (firstCap + lastCap > textureLength && firstCap + lastCap > 0) {
        // Caps of 30 and 10 on an image 20 long are halved to 15 and 5, which keeps their ratio
        // and leaves no middle.
        const float fit = textureLength / (firstCap + lastCap);
        firstCap *= fit;
        lastCap *= fit;
    }
    const float caps = firstCap + lastCap;
    // A panel shorter than its caps squeezes them evenly: caps of 10 and 10 on a length of 10
    // become 5 and 5. Only the local lengths shrink, so the whole border art is still shown.
    const float shrink = caps > contentLength && caps > 0 ? contentLength / caps : 1;
    const float firstLocal = firstCap * shrink;
    const float lastLocal = lastCap * shrink;
    const float middleLocal = contentLength - firstLocal - lastLocal;
    return {{0, firstCap, textureLength - lastCap},
            {firstCap, textureLength - caps, lastCap},
            {0, firstLocal, firstLocal + middleLocal},
            {firstLocal, middleLocal, lastLocal}};
}

}  // namespace

std::vector<NinePiece> nine_slice_pieces(Size textureSize, const Insets& insets, Size contentSize)
{
    const Bands columns = split_axis(textureSize.width, insets.left, insets.right, contentSize.width);
    // Rows run from the top of the image but from the bottom of the panel:
    // the image's first row band is the panel's last.
    const Bands rows = split_axis(textureSize.height, insets.top, insets.bottom, contentSize.height);
    std::vector<NinePiece> vPieces;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The local y is flipped: on a panel 100 high, a top band 10 high starts at 100 - 0 -
            // 10 = 90.
            NinePiece piece{{{columns.sourceStart[column], rows.sourceStart[row]},
                             {columns.sourceLength[column], rows.sourceLength[row]}},
                            {{columns.localStart[column], contentSize.height - rows.localStart[row] -
                                                              rows.localLength[row]},
                             {columns.localLength[column], rows.localLength[row]}}};
            // Bands without any length are left out, so the result may hold fewer than nine
            // pieces, or none.
            if (!piece.source.is_empty() && !piece.local.is_empty())
                vPieces.push_back(piece);
        }
    }
    return vPieces;
}

std::unique_ptr<NineSlicePanel> NineSlicePanel::create(std::string_view imagePath, Size contentSize)
{
    auto panel = create(imagePath, contentSize, {});
    if (panel->m_pTexture) {
        // The default insets are thirds of the image, so they can be set only once the texture is
        // loaded; an image of 30 by 60 gets 10 at the sides and 20 at top and bottom.
        const Size size = panel->m_pTexture->size();
        panel->m_Insets = {size.width / 3, size.width / 3, size.height / 3, size.height / 3};
    }
    return panel;
}

std::unique_ptr<NineSlicePanel> NineSlicePanel::create(std::string_view imagePath, Size contentSize,
                                                       const Insets& insets)
{
    auto panel = std::make_unique<NineSlicePanel>();
    // Without a texture the panel is still returned with its size set; it draws nothing, and
    // describe reports "no-image".
    panel->m_pTexture = TextureCache::shared().load(imagePath);
    panel->m_Insets = insets;
    panel->set_content_size(contentSize);
    return panel;
}

NineSlicePanel::NineSlicePanel()
{
    set_anchor_point({0.5f, 0.5f});
}

std::string NineSlicePanel::describe() const
{
    return Node::describe() + (m_pTexture ? " image=" + m_pTexture->source() : " no-image");
}

void NineSlicePanel::draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const
{
    if (!m_pTexture)
        return;
    const Color4 modulate = draw_modulation(color(), displayedOpacity);
    // The pieces are worked out on each draw, so a new content size needs no extra update.
    for (const NinePiece& piece : nine_slice_pieces(m_pTexture->size(), m_Insets, content_size()))
        context.draw_texture(*m_pTexture, piece.source, piece.local, nodeToWorld, modulate);
}

}  // namespace engine
