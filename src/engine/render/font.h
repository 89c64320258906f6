#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/image.h"

struct _TTF_Font;

namespace engine {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    // An asset font file ("fonts/arial.ttf") or a system font by name ("Arial").
    std::string font;
    float size = 24;
    // Lines longer than this are wrapped at spaces (or between characters
    // for text without spaces); 0 wraps nothing. The lines are aligned in a
    // block this wide, or as wide as the longest line when 0.
    float boxWidth = 0;
    TextAlign align = TextAlign::Left;
};

struct RenderedText {
    // White glyphs on transparent; tinted when drawn.
    Image image;
    // The font file actually used.
    std::string fontFile;
};

// Text through SDL_ttf with a fallback chain: SDL_ttf neither falls back nor
// detects scripts, so each string gets the first font of the chain that has
// every one of its glyphs, and the string's script is set before shaping.
// The chain is the requested font, then the fonts made for the string's
// script (IPA P Gothic for Japanese kana, WenQuanYi Micro Hei for Korean and
// Chinese, Loma for Thai, Lohit Devanagari for Hindi), then DejaVu and
// Liberation for Latin and Cyrillic. Main thread only.
class FontLibrary {
public:
    static FontLibrary& shared();
    ~FontLibrary();

    // The font file for `text` asked in `requestedFont`: the first of the
    // chain with every glyph, else the one missing fewest. Empty when no font
    // at all can be opened.
    std::string pick_font_file(std::string_view requestedFont, std::string_view text);
    // Lines break at '\n' and wrap as the style says. nullopt when no font
    // can be opened; an empty text gives an empty image.
    std::optional<RenderedText> render(const TextStyle& style, std::string_view text);

private:
    FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    std::vector<std::string> chain_for(std::string_view requestedFont, std::u32string_view text);
    std::string requested_font_file(std::string_view requestedFont) const;
    std::string system_font_file(std::string_view fileName) const;
    _TTF_Font* open(const std::string& fontFile, int pointSize);

    bool m_bReady = false;
    std::map<std::string, std::string> m_mapSystemFonts;
    std::map<std::pair<std::string, int>, _TTF_Font*> m_mapOpenFonts;
};

}  // namespace engine
