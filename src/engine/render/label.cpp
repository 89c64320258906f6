/*
 * Renders a text into a texture whenever one of its settings changes, and draws that texture each
 * time the node is drawn. The setters store their values and call rebuild, which picks a size
 * through render_fitting, makes the texture and sets the node's content size. draw only places the
 * finished texture in the box, so a changed setting has no effect until rebuild has run.
 */
#include "engine/render/label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_context.h"
#include "engine/render/sprite.h"

namespace engine {

std::unique_ptr<Label> Label::create(std::string_view text, std::string_view font, float size, Size dimensions,
                                     TextAlign align, VerticalAlign verticalAlign)
{
    // The fields are set directly so that the text is rendered once, not once per setter.
    auto label = std::make_unique<Label>();
    label->m_strText = text;
    label->m_Style.font = font;
    label->m_Style.size = size;
    label->m_Style.align = align;
    label->m_Dimensions = dimensions;
    label->m_eVerticalAlign = verticalAlign;
    label->rebuild();
    return label;
}

Label::Label()
{
    set_anchor_point({0.5f, 0.5f});
}

std::string Label::describe() const
{
    return Node::describe() + " text=\"" + m_strText + "\"";
}

void Label::set_string(std::string_view text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    rebuild();
}

void Label::set_font(std::string_view font, float size)
{
    m_Style.font = font;
    m_Style.size = size;
    rebuild();
}

void Label::set_dimensions(Size dimensions)
{
    m_Dimensions = dimensions;
    rebuild();
}

void Label::set_alignment(TextAlign align, VerticalAlign verticalAlign)
{
    m_Style.align = align;
    m_eVerticalAlign = verticalAlign;
    rebuild();
}

void Label::set_fit_width(float width)
{
    m_fFitWidth = width;
    rebuild();
}

// Glyph widths do not scale exactly with the size, so the first guess from
// the ratio of widths is checked and stepped down until the text fits.
std::optional<RenderedText> Label::render_fitting()
{
    constexpr float kSmallestSize = 8;
    constexpr float kSizeStep = 1;
    TextStyle style = m_Style;
    m_fDrawnSize = style.size;
    auto rendered = FontLibrary::shared().render(style, m_strText);
    // A failed render counts as fitting. This ends the search at once and means that rendered
    // holds a value wherever its width is read below.
    const auto fits = [this](const std::optional<RenderedText>& text) {
        return !text || m_fFitWidth <= 0 || static_cast<float>(text->image.width()) <= m_fFitWidth;
    };
    if (fits(rendered) || style.size <= kSmallestSize)
        return rendered;
    // Size 40 with a width of 300 and a fit width of 200 gives 26.67, floored to 26. The width
    // cannot be 0 here, since it is larger than a positive fit width.
    const float guess = std::floor(style.size * m_fFitWidth / static_cast<float>(rendered->image.width()));
    // The upper bound forces at least one step down from the size that was too wide; the inner max
    // keeps the bounds in order when the size is just above the smallest.
    style.size = std::clamp(guess, kSmallestSize, std::max(kSmallestSize, style.size - kSizeStep));
    for (;;) {
        rendered = FontLibrary::shared().render(style, m_strText);
        // At the smallest size the search stops even if the text is still too wide.
        if (fits(rendered) || style.size <= kSmallestSize)
            break;
        style.size -= kSizeStep;
    }
    m_fDrawnSize = style.size;
    return rendered;
}

void Label::rebuild()
{
    m_Style.boxWidth = m_Dimensions.width;
    auto rendered = render_fitting();
    m_strFontFile = rendered ? rendered->fontFile : std::string();
    m_pTexture = rendered && !rendered->image.is_empty() ? Texture::create(std::move(rendered->image), "text")
                                                         : nullptr;
    const Size textSize = m_pTexture ? m_pTexture->size() : Size{};
    // Each axis is chosen separately, so a fixed width can go with a height taken from the text.
    set_content_size({m_Dimensions.width > 0 ? m_Dimensions.width : textSize.width,
                      m_Dimensions.height > 0 ? m_Dimensions.height : textSize.height});
}

void Label::draw(DrawContext& context, const Transform& nodeToWorld, float displayedOpacity) const
{
    if (!m_pTexture)
        return;
    const Size box = content_size();
    const Size text = m_pTexture->size();
    const float spare = box.height - text.height;
    // The offset is measured from the bottom of the box. A box 100 high with text 40 high gives 60
    // for Top, 30 for Center and 0 for Bottom. Text taller than the box makes spare negative, so
    // with Top it stays level with the upper edge and runs out below.
    const float bottom = m_eVerticalAlign == VerticalAlign::Top      ? spare
                         : m_eVerticalAlign == VerticalAlign::Center ? spare / 2
                                                                     : 0;
    context.draw_texture(*m_pTexture, {{}, text}, {{0, bottom}, text}, nodeToWorld,
                         draw_modulation(color(), displayedOpacity));
}

}  // namespace engine
