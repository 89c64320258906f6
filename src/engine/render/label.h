#pragma once

#include <memory>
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
// sits in that box by the vertical alignment.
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

    // The font file the text is drawn with (after fallback); empty when no
    // font could be opened (the label then shows nothing).
    const std::string& font_file() const { return m_strFontFile; }

protected:
    void draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const override;

private:
    void rebuild();

    std::string m_strText;
    TextStyle m_Style;
    Size m_Dimensions;
    VerticalAlign m_eVerticalAlign = VerticalAlign::Top;
    TexturePtr m_pTexture;
    std::string m_strFontFile;
};

}  // namespace engine
