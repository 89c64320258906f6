#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"

namespace engine {

enum class VerticalAlign { Top, Center, Bottom };

// A text label. The font is an asset font file ("fonts/arial.ttf") or a
// system font by name ("Arial"); glyphs missing from it come from the
// fallback chain, so every language of the game shows real glyphs. The
// colour is the node's colour. Without dimensions the label is as large as
// its text; with a width the text wraps to it; with a height too, the text
// sits in that box by the vertical alignment. With a fit width, text wider
// than it is set in a smaller size until its widest line fits.
class Label : public Node {
public:
    static std::unique_ptr<Label> create(std::string_view text, std::string_view font, float size,
                                         Size dimensions = {}, TextAlign align = TextAlign::Left,
                                         VerticalAlign verticalAlign = VerticalAlign::Top);

    Label();
    std::string_view kind() const override { return "Label"; }
    std::string describe() const override;

    void set_string(std::string_view text);
    const std::string& string() const { return m_strText; }
    void set_font(std::string_view font, float size);
    void set_dimensions(Size dimensions);
    void set_alignment(TextAlign align, VerticalAlign verticalAlign = VerticalAlign::Top);
    // 0 (the default) lets the text be as wide as its size makes it.
    void set_fit_width(float width);
    // The size the text is drawn in: the requested one unless the fit width
    // made it smaller.
    float drawn_font_size() const { return m_fDrawnSize; }

    // The font file the text is drawn with (after fallback); empty when no
    // font could be opened (the label then shows nothing).
    const std::string& font_file() const { return m_strFontFile; }

protected:
    void draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const override;

private:
    void rebuild();
    std::optional<RenderedText> render_fitting();

    std::string m_strText;
    TextStyle m_Style;
    Size m_Dimensions;
    float m_fFitWidth = 0;
    float m_fDrawnSize = 0;
    VerticalAlign m_eVerticalAlign = VerticalAlign::Top;
    TexturePtr m_pTexture;
    std::string m_strFontFile;
};

}  // namespace engine
