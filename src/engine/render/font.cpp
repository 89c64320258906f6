/*
 * Turns a string into an image of text with SDL_ttf, choosing a font file that has glyphs for its
 * characters. render cleans up the UTF-8, lets pick_font_file try the candidates from chain_for,
 * wraps each paragraph to the box width, renders the pieces as separate images and blends them
 * into one block. Fonts opened on the way, for probing as well as for drawing, stay in a cache
 * keyed by file and point size until the library is destroyed. The system font index is built
 * once, in the constructor, and the lookups by name depend on it.
 */
#include "engine/render/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/core/utf8.h"
#include "engine/services/files.h"

namespace engine {
namespace {

constexpr const char* kSystemFontDirectory = "/usr/share/fonts";

constexpr std::string_view kDejaVuSans = "DejaVuSans.ttf";
constexpr std::string_view kLiberationSans = "LiberationSans-Regular.ttf";
constexpr std::string_view kIpaGothic = "ipag.ttf";
// IPA Gothic's Latin letters are all one width; the P face sets them as
// Latin is set.
constexpr std::string_view kIpaPGothic = "ipagp.ttf";
constexpr std::string_view kWenQuanYi = "wqy-microhei.ttc";
constexpr std::string_view kLoma = "Loma.ttf";
constexpr std::string_view kLohitDevanagari = "Lohit-Devanagari.ttf";

// Tried last and in this order for every text; where two fonts cover the text equally well, the
// earlier one is used.
constexpr std::array kGeneralChain{kDejaVuSans, kLiberationSans, kWenQuanYi, kIpaGothic, kLoma, kLohitDevanagari};

// Names a screen may ask for as "the system font"; Liberation Sans has
// Arial's metrics.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSystemFontNames{{
    {"arial", kLiberationSans},
    {"helvetica", kLiberationSans},
    {"sans", kDejaVuSans},
    {"sans-serif", kDejaVuSans},
    {"dejavu sans", kDejaVuSans},
}};

enum class Script { Common, Latin, Cyrillic, Thai, Devanagari, Hangul, Kana, Han };

// Both ends are included. Characters outside all the ranges, such as digits and spaces, count as
// Common.
struct ScriptRange {
    char32_t first;
    char32_t last;
    Script script;
};

constexpr std::array kScriptRanges{
    ScriptRange{U'A', U'Z', Script::Latin},          ScriptRange{U'a', U'z', Script::Latin},
    ScriptRange{0x00C0, 0x024F, Script::Latin},      ScriptRange{0x1E00, 0x1EFF, Script::Latin},
    ScriptRange{0x0400, 0x052F, Script::Cyrillic},   ScriptRange{0x0900, 0x097F, Script::Devanagari},
    ScriptRange{0x0E00, 0x0E7F, Script::Thai},       ScriptRange{0x1100, 0x11FF, Script::Hangul},
    ScriptRange{0x3130, 0x318F, Script::Hangul},     ScriptRange{0xAC00, 0xD7AF, Script::Hangul},
    ScriptRange{0x3040, 0x30FF, Script::Kana},       ScriptRange{0x31F0, 0x31FF, Script::Kana},
    ScriptRange{0x3400, 0x4DBF, Script::Han},        ScriptRange{0x4E00, 0x9FFF, Script::Han},
    ScriptRange{0xF900, 0xFAFF, Script::Han},
};

// Ties a script to its shaping tag and its font. An empty preferredFont means the script adds no
// font of its own to the chain, as for Latin and Cyrillic.
struct ScriptFont {
    Script script;
    // The ISO 15924 tag HarfBuzz shapes the script with.
    const char* tag;
    // The font made for the script, tried right after the requested one.
    std::string_view preferredFont;
};

// In order of preference when a string mixes scripts: kana marks Japanese,
// whose kanji look foreign in a Chinese font.
constexpr std::array kScriptFonts{
    ScriptFont{Script::Kana, "Kana", kIpaPGothic},     ScriptFont{Script::Hangul, "Hang", kWenQuanYi},
    ScriptFont{Script::Han, "Hani", kWenQuanYi},       ScriptFont{Script::Thai, "Thai", kLoma},
    ScriptFont{Script::Devanagari, "Deva", kLohitDevanagari}, ScriptFont{Script::Cyrillic, "Cyrl", {}},
    ScriptFont{Script::Latin, "Latn", {}},
};

Script script_of(char32_t codePoint)
{
    for (const ScriptRange& range : kScriptRanges) {
        if (codePoint >= range.first && codePoint <= range.last)
            return range.script;
    }
    return Script::Common;
}

bool contains_script(std::u32string_view text, Script script)
{
    return std::any_of(text.begin(), text.end(), [script](char32_t c) { return script_of(c) == script; });
}

// The tag for shaping: the script of the first character that has one.
const char* script_tag(std::u32string_view text)
{
    // Here the order of the text decides, not the order of the table. In "12 Я" the digits and the
    // space are Common, which has no table entry, so the result is "Cyrl".
    for (char32_t codePoint : text) {
        const Script script = script_of(codePoint);
        for (const ScriptFont& entry : kScriptFonts) {
            if (entry.script == script)
                return entry.tag;
        }
    }
    return "Zyyy";
}

// Characters no font needs a glyph for: controls and invisible joiners.
bool needs_glyph(char32_t codePoint)
{
    // Line breaks lie below 0x20, so a text of several lines does not count them as missing when a
    // font is picked.
    return codePoint >= 0x20 && codePoint != 0x200B && codePoint != 0x200C && codePoint != 0x200D &&
           codePoint != 0xFE0F;
}

// Marks that belong to the character before them: never break a line there.
bool is_combining_mark(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x094F) ||
           (c >= 0x0951 && c <= 0x0957) || (c >= 0x0962 && c <= 0x0963) || c == 0x0E31 ||
           (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

int missing_glyphs(TTF_Font* pFont, std::u32string_view text)
{
    // Repeated characters count each time, so a font lacking one frequent character can score
    // worse than a font lacking two rare ones.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [pFont](char32_t c) {
        return needs_glyph(c) && !TTF_GlyphIsProvided32(pFont, c);
    }));
}

int text_width(TTF_Font* pFont, std::string_view text)
{
    int width = 0;
    int height = 0;
    // SDL_ttf wants a terminated string and a string_view need not end in one, hence the copy. A
    // failed measurement gives 0, which wrap_line takes as fitting.
    if (text.empty() || TTF_SizeUTF8(pFont, std::string(text).c_str(), &width, &height) != 0)
        return 0;
    return width;
}

std::string_view trim_spaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Greedy wrapping: as much as fits, cut at the last space that fits, else
// at the last character that fits (text without spaces), else after one
// character.
std::vector<std::string> wrap_line(TTF_Font* pFont, std::string_view line, int maxWidth)
{
    // Works on code point indexes, so a cut never falls inside a UTF-8 sequence; the byte offsets
    // serve only to slice the line. With characters 10 pixels wide and maxWidth 50, "abc def" fits
    // up to index 5, but the last space that fits is at index 3. The pieces are therefore "abc"
    // and "def".
    std::vector<std::string> vLines;
    const std::vector<DecodedCodePoint> vCodePoints = decode_utf8(line);
    std::size_t first = 0;
    while (first < vCodePoints.size()) {
        const std::size_t start = vCodePoints[first].offset;
        // A width of 0 or less turns wrapping off. Otherwise this ends the loop as soon as the
        // rest fits on one line.
        if (maxWidth <= 0 || text_width(pFont, line.substr(start)) <= maxWidth) {
            vLines.emplace_back(trim_spaces(line.substr(start)));
            break;
        }
        // 0 stands for "none found", which is unambiguous because next starts at 1 or higher.
        std::size_t lastSpace = 0;
        std::size_t lastFit = 0;
        for (std::size_t next = first + 1; next <= vCodePoints.size(); ++next) {
            const std::size_t end = next < vCodePoints.size() ? vCodePoints[next].offset : line.size();
            // The position before a combining mark is passed over without being recorded, so
            // neither lastFit nor lastSpace can part the mark from its base.
            if (next < vCodePoints.size() && is_combining_mark(vCodePoints[next].value))
                continue;
            if (text_width(pFont, line.substr(start, end - start)) > maxWidth)
                break;
            lastFit = next;
            // The space is the character just after the measured piece, so cutting at it leaves
            // the space out of the line.
            if (next < vCodePoints.size() && vCodePoints[next].value == U' ')
                lastSpace = next;
        }
        // Each of the three choices is greater than first, so every round consumes at least one
        // character and the loop ends even when a single character is wider than the box.
        std::size_t cut = lastSpace ? lastSpace : lastFit ? lastFit : first + 1;
        const std::size_t end = cut < vCodePoints.size() ? vCodePoints[cut].offset : line.size();
        vLines.emplace_back(trim_spaces(line.substr(start, end - start)));
        // Spaces at the break are dropped, so the next line is measured from its first visible
        // character.
        while (cut < vCodePoints.size() && vCodePoints[cut].value == U' ')
            ++cut;
        first = cut;
    }
    // An empty line still yields one entry, which keeps its height in the finished block.
    if (vLines.empty())
        vLines.emplace_back();
    return vLines;
}

// Lets unique_ptr own SDL surfaces, so they are freed on the early returns as well.
struct SurfaceDeleter {
    void operator()(SDL_Surface* pSurface) const { SDL_FreeSurface(pSurface); }
};

std::optional<Image> render_line(TTF_Font* pFont, const std::string& line)
{
    // An empty line is a valid result with an empty image; nullopt is kept for failures, which
    // make render give up.
    if (line.empty())
        return Image();
    std::unique_ptr<SDL_Surface, SurfaceDeleter> rendered(
        TTF_RenderUTF8_Blended(pFont, line.c_str(), SDL_Color{255, 255, 255, 255}));
    if (!rendered)
        return std::nullopt;
    // RGBA32 has its bytes in the order R, G, B, A on any machine, with four bytes to a pixel as
    // the row size below assumes.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> rgba(
        SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba)
        return std::nullopt;
    Image image(rgba->w, rgba->h);
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    // Copied row by row because an SDL surface may pad its rows: pitch can be larger than
    // rowBytes.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.bytes().data() + y * rowBytes, static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    rowBytes);
    return image;
}

int aligned_x(TextAlign align, int blockWidth, int lineWidth)
{
    switch (align) {
    case TextAlign::Left:
        return 0;
    case TextAlign::Center:
        return (blockWidth - lineWidth) / 2;
    case TextAlign::Right:
        return blockWidth - lineWidth;
    }
    return 0;
}

std::string lower_case(std::string_view text)
{
    std::string lowered(text);
    // std::tolower is undefined for negative values, so the bytes go in as unsigned char.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

bool is_font_file_name(std::string_view name)
{
    const std::string lowered = lower_case(name);
    return lowered.ends_with(".ttf") || lowered.ends_with(".ttc") || lowered.ends_with(".otf");
}

}  // namespace

FontLibrary& FontLibrary::shared()
{
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary()
{
    // SDL_ttf may already have been started elsewhere. If it cannot be started, open returns null
    // for every font and render gives nullopt.
    m_bReady = TTF_WasInit() > 0 || TTF_Init() == 0;
    std::error_code error;
    // The error_code forms keep a missing font directory from throwing; the index then stays
    // empty.
    for (std::filesystem::recursive_directory_iterator it(kSystemFontDirectory, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error))
            m_mapSystemFonts.emplace(it->path().filename().string(), it->path().string());
    }
}

FontLibrary::~FontLibrary()
{
    for (auto& [key, pFont] : m_mapOpenFonts) {
        // Fonts that failed to open are in the map as null.
        if (pFont)
            TTF_CloseFont(pFont);
    }
}

std::string FontLibrary::system_font_file(std::string_view fileName) const
{
    const auto found = m_mapSystemFonts.find(std::string(fileName));
    return found == m_mapSystemFonts.end() ? std::string() : found->second;
}

std::string FontLibrary::requested_font_file(std::string_view requestedFont) const
{
    // A name with a font extension is looked up among the program's files, and a miss does not go
    // on to the system names. Other names are compared without regard to case. An empty result
    // adds nothing to the chain.
    if (is_font_file_name(requestedFont)) {
        const std::string fullPath = full_path_for(requestedFont);
        return is_file(fullPath) ? fullPath : std::string();
    }
    const std::string lowered = lower_case(requestedFont);
    for (const auto& [name, fileName] : kSystemFontNames) {
        if (name == lowered)
            return system_font_file(fileName);
    }
    return {};
}

std::vector<std::string> FontLibrary::chain_for(std::string_view requestedFont, std::u32string_view text)
{
    std::vector<std::string> vChain;
    // Skips fonts that are not installed and those already listed, so each file is tried once, at
    // its earliest place.
    auto add = [&vChain](std::string fontFile) {
        if (!fontFile.empty() && std::find(vChain.begin(), vChain.end(), fontFile) == vChain.end())
            vChain.push_back(std::move(fontFile));
    };
    add(requested_font_file(requestedFont));
    // For "Arial" with kana and kanji the chain starts with Liberation Sans, IPA P Gothic and
    // WenQuanYi, provided all are installed; the general fonts follow without the repeats.
    for (const ScriptFont& entry : kScriptFonts) {
        if (!entry.preferredFont.empty() && contains_script(text, entry.script))
            add(system_font_file(entry.preferredFont));
    }
    for (std::string_view fileName : kGeneralChain)
        add(system_font_file(fileName));
    return vChain;
}

TTF_Font* FontLibrary::open(const std::string& fontFile, int pointSize)
{
    // The size is part of the key because a TTF_Font is opened at one size. The library owns the
    // returned pointer, and callers must not close it.
    const auto key = std::make_pair(fontFile, pointSize);
    if (auto found = m_mapOpenFonts.find(key); found != m_mapOpenFonts.end())
        return found->second;
    TTF_Font* pFont = m_bReady ? TTF_OpenFont(fontFile.c_str(), pointSize) : nullptr;
    // A failed open is stored too, so the same file and size are not tried again.
    m_mapOpenFonts.emplace(key, pFont);
    return pFont;
}

std::string FontLibrary::pick_font_file(std::string_view requestedFont, std::string_view text)
{
    // Whether a glyph exists does not depend on the size, so one probe size serves all styles and
    // the probe fonts are reused.
    constexpr int kProbeSize = 24;
    const std::u32string codePoints = utf8_code_points(text);
    std::string best;
    int fewestMissing = 0;
    for (const std::string& fontFile : chain_for(requestedFont, codePoints)) {
        TTF_Font* pFont = open(fontFile, kProbeSize);
        if (!pFont)
            continue;
        const int missing = missing_glyphs(pFont, codePoints);
        // The first font with every glyph wins at once. For an empty text that is the first font
        // that opens.
        if (missing == 0)
            return fontFile;
        // The strict comparison leaves a tie with the earlier font. If no font opens, best stays
        // empty and render fails.
        if (best.empty() || missing < fewestMissing) {
            best = fontFile;
            fewestMissing = missing;
        }
    }
    return best;
}

std::optional<RenderedText> FontLibrary::render(const TextStyle& style, std::string_view givenText)
{
    // SDL_ttf decodes the text again to shape it: it must see the very
    // characters measured and wrapped here.
    const std::string validText = valid_utf8(givenText);
    const std::string_view text = validText;
    const std::string fontFile = pick_font_file(style.font, text);
    // Rounded to the nearest whole size and never below 1: 23.6 becomes 24, and 0.3 becomes 1.
    const int pointSize = std::max(1, static_cast<int>(std::lround(style.size)));
    TTF_Font* pFont = fontFile.empty() ? nullptr : open(fontFile, pointSize);
    if (!pFont)
        return std::nullopt;
    // The font object is cached and keeps the script of its last use, so the tag is set for each
    // text, and before wrapping, since shaping affects the measured widths.
    TTF_SetFontScriptName(pFont, script_tag(utf8_code_points(text)));

    const int wrapWidth = static_cast<int>(style.boxWidth);
    std::vector<Image> vLines;
    std::size_t lineStart = 0;
    // The <= lets an empty text, or the empty part after a final line break, produce a line: "a\n"
    // gives two.
    while (lineStart <= text.size()) {
        // find returns npos on the last line, which min turns into the end of the text.
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        for (const std::string& line : wrap_line(pFont, text.substr(lineStart, lineEnd - lineStart), wrapWidth)) {
            auto image = render_line(pFont, line);
            if (!image)
                return std::nullopt;
            vLines.push_back(std::move(*image));
        }
        lineStart = lineEnd + 1;
    }

    const int lineHeight = TTF_FontLineSkip(pFont);
    // The block is at least as wide as the box, so alignment works within the box; a line that is
    // wider still widens the block.
    int blockWidth = wrapWidth;
    for (const Image& line : vLines)
        blockWidth = std::max(blockWidth, line.width());
    // When no line has pixels the result is an empty image, though it still names the font file.
    const bool bBlank = std::all_of(vLines.begin(), vLines.end(), [](const Image& line) { return line.is_empty(); });
    RenderedText rendered{bBlank ? Image() : Image(blockWidth, lineHeight * static_cast<int>(vLines.size())),
                          fontFile};
    // Line i starts at i * lineHeight, so empty lines leave a gap of full height.
    for (std::size_t i = 0; i < vLines.size() && !bBlank; ++i)
        rendered.image.blend_from(vLines[i], aligned_x(style.align, blockWidth, vLines[i].width()),
                                  static_cast<int>(i) * lineHeight);
    return rendered;
}

}  // namespace engine
