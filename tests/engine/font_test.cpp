/*
 * Exercises font choice and text layout: which file the shared FontLibrary picks for a string, and
 * how Label and render() measure and place text in it. A fixture sets the asset search path before
 * each test. Picked files are then reopened directly with SDL_ttf, so glyph coverage and widths
 * are judged independently of the library. The label tests mostly compare labels with each other
 * rather than with fixed pixel heights, which keeps them valid if the font metrics change.
 */
#include "engine/render/font.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/label.h"
#include "engine_fixture.h"

namespace engine {
namespace {

// Three bytes is the longest form built here, so each code point must be at most U+FFFF; the
// strings in these tests keep to that.
std::string to_utf8(std::u32string_view text)
{
    std::string encoded;
    for (char32_t c : text) {
        if (c < 0x80) {
            encoded += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: U+00BF (¿) gives 0xC0 | 2 = 0xC2, then 0x80 | 0x3F =
            // 0xBF.
            encoded += static_cast<char>(0xC0 | (c >> 6));
            encoded += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4 + 6 + 6 bits: U+0E44 (ไ) gives E0 B9 84.
            encoded += static_cast<char>(0xE0 | (c >> 12));
            encoded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            encoded += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return encoded;
}

// Checked with SDL_ttf directly rather than through the library's own check.
bool font_has_every_glyph(const std::string& fontFile, std::u32string_view text)
{
    // SDL_ttf must already be initialised for this to succeed, and nothing here does that; both
    // helpers that open fonts are called only after pick_font_file. The point size has no bearing
    // on coverage.
    TTF_Font* pFont = TTF_OpenFont(fontFile.c_str(), 24);
    if (!pFont)
        return false;
    bool bAll = true;
    // Spaces pass without asking the font. After the first missing glyph the && stops further
    // lookups, but the loop runs out normally so that the font is still closed.
    for (char32_t c : text)
        bAll = bAll && (c == U' ' || TTF_GlyphIsProvided32(pFont, c));
    TTF_CloseFont(pFont);
    return bAll;
}

std::string file_name(const std::string& path)
{
    // Only the last path component is compared, so expectations don't depend on the directory a
    // font was found in.
    return std::filesystem::path(path).filename().string();
}

class FontFallback : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so the search path is set again every
    // time.
    FontFallback() { set_asset_search_path({testing::fixtures_directory()}); }
};

TEST_F(FontFallback, EveryLanguageGetsAFontWithAllItsGlyphs)
{
    struct Case {
        const char* language;
        std::u32string text;
        // The font expected where the choice matters; empty: any that fits.
        const char* expectedFont;
    };
    const std::vector<Case> cases{
        {"Korean", U"온라인 대전을 시작합니다", ""},
        {"Thai", U"ไม่สามารถเชื่อมต่อเครือข่ายได้", "Loma.ttf"},
        {"Hindi", U"नेटवर्क से कनेक्ट नहीं हो सका।", "Lohit-Devanagari.ttf"},
        {"Japanese, kana and kanji", U"ネットワークに接続できません。", "ipagp.ttf"},
        {"Traditional Chinese", U"無法連接到網絡。", "wqy-microhei.ttc"},
        {"Simplified Chinese", U"无法连接到网络。", "wqy-microhei.ttc"},
        {"Russian", U"Не удалось подключиться к сети.", ""},
        {"Vietnamese", U"Không thể kết nối mạng.", ""},
        {"Turkish", U"Ağa bağlanılamıyor. İğne", ""},
        {"German", U"Möchten Sie das Spiel aufgeben?", ""},
        {"Spanish", U"¿Quieres abandonar la partida?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string fontFile = FontLibrary::shared().pick_font_file("fonts/arial.ttf", to_utf8(c.text));
        // A fatal assertion leaves the whole test, not just this case, so later languages go
        // unchecked; the trace names the one that failed.
        ASSERT_FALSE(fontFile.empty());
        EXPECT_TRUE(font_has_every_glyph(fontFile, c.text)) << fontFile;
        // An empty expectation starts with its terminator, so such a case is checked for coverage
        // only.
        if (*c.expectedFont) {
            EXPECT_EQ(file_name(fontFile), c.expectedFont);
        }
    }
}

// Measured with SDL_ttf in the font the library picked for the whole string.
int width_in(const std::string& fontFile, const char* text)
{
    TTF_Font* pFont = TTF_OpenFont(fontFile.c_str(), 34);
    // If the font cannot be opened the width stays 0, and the comparison below then fails (0 < 0
    // is false) instead of passing by accident.
    int width = 0;
    int height = 0;
    if (pFont)
        TTF_SizeUTF8(pFont, text, &width, &height);
    if (pFont)
        TTF_CloseFont(pFont);
    return width;
}

TEST_F(FontFallback, LatinInsideJapaneseIsSetProportionally)
{
    // The string mixes both scripts, so the one font picked must cover the Japanese as well as the
    // Latin letters measured below.
    const std::string fontFile =
        FontLibrary::shared().pick_font_file("Arial", to_utf8(U"Game Centerへのログインが必要です。"));
    ASSERT_FALSE(fontFile.empty());
    // In a monospaced face narrow and wide letters take the same room.
    EXPECT_LT(width_in(fontFile, "iiiiiiii"), width_in(fontFile, "WWWWWWWW") / 2) << fontFile;
}

TEST_F(FontFallback, RequestedFontComesFirstWhenItHasTheGlyphs)
{
    EXPECT_EQ(file_name(FontLibrary::shared().pick_font_file("Arial", "Please wait...")),
              "LiberationSans-Regular.ttf");
    // Same request, but the text is Korean: the requested face has to give way once it lacks the
    // glyphs.
    EXPECT_NE(file_name(FontLibrary::shared().pick_font_file("Arial", to_utf8(U"잠시만 기다려 주세요"))),
              "LiberationSans-Regular.ttf");
    // A font file that is not there falls back to the chain.
    EXPECT_FALSE(FontLibrary::shared().pick_font_file("fonts/nothere.ttf", "abc").empty());
}

TEST_F(FontFallback, LabelsMeasureLinesAndWrap)
{
    auto one = Label::create("Do you want to forfeit", "Arial", 34);
    auto two = Label::create("Do you want to forfeit\nand restart the game?", "Arial", 34);
    ASSERT_GT(one->content_size().height, 0);
    // Heights are compared within 2 pixels to allow for rounding: a 39 pixel line would allow 76
    // to 80 for two.
    EXPECT_NEAR(two->content_size().height, 2 * one->content_size().height, 2);

    // A box height of 0 leaves the height to the text, while the width is reported as the full 200
    // even if the wrapped lines are narrower.
    auto wrapped = Label::create("Do you want to forfeit and restart the game?", "Arial", 34, {200, 0});
    EXPECT_FLOAT_EQ(wrapped->content_size().width, 200);
    EXPECT_GE(wrapped->content_size().height, 3 * one->content_size().height - 2);

    // This text contains no spaces, so wrapping cannot depend on finding one.
    auto thai = Label::create(to_utf8(U"ไม่สามารถเชื่อมต่อเครือข่ายได้"), "Arial", 34, {150, 0});
    EXPECT_GT(thai->content_size().height, one->content_size().height);
    EXPECT_EQ(file_name(thai->font_file()), "Loma.ttf");

    auto empty = Label::create("", "Arial", 34);
    EXPECT_EQ(empty->content_size(), (Size{0, 0}));
    // The size must be measured anew after set_string; a label that kept its first size would stay
    // at 0 by 0.
    empty->set_string("0");
    EXPECT_GT(empty->content_size().width, 0);
}

TEST_F(FontFallback, FitWidthShrinksOnlyTextThatIsTooWide)
{
    const std::string text = "Do you want to forfeit\nand restart the game?";
    auto natural = Label::create(text, "Arial", 34);
    // The narrow case below proves nothing unless the text is naturally wider than its 200 pixel
    // limit.
    ASSERT_GT(natural->content_size().width, 200);

    auto roomy = Label::create(text, "Arial", 34);
    // The limit equals the natural width, which is the boundary case: it still counts as fitting,
    // so nothing shrinks.
    roomy->set_fit_width(natural->content_size().width);
    EXPECT_EQ(roomy->content_size(), natural->content_size());
    EXPECT_FLOAT_EQ(roomy->drawn_font_size(), 34);

    // Lines stay as the text breaks them; the widest one decides.
    auto narrow = Label::create(text, "Arial", 34);
    narrow->set_fit_width(200);
    EXPECT_LE(narrow->content_size().width, 200);
    // With the check above this holds the width between 180 and 200, so shrinking far more than
    // needed fails too.
    EXPECT_GT(narrow->content_size().width, 180);
    EXPECT_LT(narrow->drawn_font_size(), 34);
    // A single line set at the shrunken size supplies the line height to compare with, showing
    // that the text still has exactly two lines.
    auto oneLine = Label::create("and restart the game?", "Arial", narrow->drawn_font_size());
    EXPECT_NEAR(narrow->content_size().height, 2 * oneLine->content_size().height, 2);

    // A new string is fitted again at the requested size.
    narrow->set_string("OK");
    EXPECT_FLOAT_EQ(narrow->drawn_font_size(), 34);
}

TEST_F(FontFallback, AlignmentPlacesEachLineInTheBox)
{
    struct Case {
        TextAlign align;
        bool bInkAtLeft;
        bool bInkAtRight;
    };
    // "ii" is far narrower than the 400 pixel box, so its ink should fall within one outer
    // quarter: columns 0 to 99 for Left, 300 to 399 for Right.
    for (const Case& c : std::vector<Case>{{TextAlign::Left, true, false}, {TextAlign::Right, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const auto rendered = FontLibrary::shared().render({"Arial", 30, 400, c.align}, "ii");
        ASSERT_TRUE(rendered.has_value());
        ASSERT_EQ(rendered->image.width(), 400);
        auto inkIn = [&](int fromX, int toX) {
            for (int y = 0; y < rendered->image.height(); ++y) {
                for (int x = fromX; x < toX; ++x) {
                    // Any alpha above zero counts as ink, so even a faint antialiased edge in the
                    // wrong quarter fails the case.
                    if (rendered->image.pixel(x, y).a > 0)
                        return true;
                }
            }
            return false;
        };
        EXPECT_EQ(inkIn(0, 100), c.bInkAtLeft);
        EXPECT_EQ(inkIn(300, 400), c.bInkAtRight);
    }
}

}  // namespace
}  // namespace engine
