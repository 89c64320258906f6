/*
 * Checks the lookup tables for texts, image folders, flags and pieces, and what their accessors
 * return outside the valid range. Most lookups follow the global ex_cLanguage, so the fixture
 * resets the shared state around each test. Texts have a row per language, while images and class
 * help exist in three sets, with English standing in for the other languages.
 */
#include "state_fixture.h"

#include "state/shared_state.h"
#include "state/tables.h"

#include <cstring>
#include <set>
#include <string_view>

namespace {

// Walks from lead byte to lead byte, taking the length from the top bits: 0xED >> 4 is 0xE, so
// three bytes. A stray continuation byte such as 0x80 matches no pattern, gets length 0 and fails.
bool is_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The size check must come before the inner loop, which reads up to text[i + length - 1].
        if (length == 0 || i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        i += length;
    }
    return true;
}

class TablesTest : public testing::Test {
protected:
    void SetUp() override { restoreLoadTimeState(); }
    void TearDown() override { restoreLoadTimeState(); }
};

TEST_F(TablesTest, EveryLanguageHasItsOwnTextForEveryMessage)
{
    for (int language = 0; language < LANGUAGE_COUNT; ++language) {
        std::set<std::string_view> texts;
        for (int message = 0; message < MESSAGE_COUNT; ++message) {
            SCOPED_TRACE("language " + std::to_string(language) + " message " + std::to_string(message));
            const char* text = ex_cLangDesc[language * MESSAGE_COUNT + message];
            // Stops the test on null, since strlen below would read through the pointer.
            ASSERT_NE(text, nullptr);
            EXPECT_GT(std::strlen(text), 0u);
            EXPECT_TRUE(is_utf8(text));
            texts.insert(text);
            if (language != LANGUAGE_ENGLISH) {
                EXPECT_STRNE(text, ex_cLangDesc[LANGUAGE_ENGLISH * MESSAGE_COUNT + message]) << "untranslated";
            }
        }
        // The set drops duplicates, so its size falls short as soon as two messages of one
        // language share a text.
        EXPECT_EQ(texts.size(), static_cast<std::size_t>(MESSAGE_COUNT)) << "language " << language;
    }
}

TEST_F(TablesTest, EnglishBeforeTheHostReportsALanguage)
{
    EXPECT_STREQ(langDesc(5), "Unable to connect to network.");
    EXPECT_STREQ(langDesc(3), "Are you sure you want\nto close the game?");
    EXPECT_EQ(currentImageSet(), ImageSet::English);
}

TEST_F(TablesTest, LanguageSelectsRowAndImageSet)
{
    struct Case {
        std::int8_t language;
        int row;
        ImageSet set;
    };
    // Languages 3 and 15 have their own text row but use the English images; 16, -1 and 127 fall
    // back to row 1 for text as well.
    const Case cases[] = {
        {0, 0, ImageSet::Korean},   {1, 1, ImageSet::English},   {2, 2, ImageSet::Japanese},
        {3, 3, ImageSet::English},  {15, 15, ImageSet::English}, {16, 1, ImageSet::English},
        {-1, 1, ImageSet::English}, {127, 1, ImageSet::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        ex_cLanguage = c.language;
        // Compares pointers, not characters, so the text must come from the expected table entry.
        EXPECT_EQ(langDesc(7), ex_cLangDesc[c.row * MESSAGE_COUNT + 7]);
        EXPECT_EQ(currentImageSet(), c.set);
    }
    EXPECT_STREQ(langDesc(10), "");
    EXPECT_STREQ(langDesc(-1), "");
}

TEST_F(TablesTest, EveryLanguageButEnglishHasAFolderOfImageCopies)
{
    const std::pair<int, const char*> cases[] = {
        {0, "lang/ko"},  {1, ""},         {2, "lang/ja"}, {3, "lang/zh_hant"}, {4, "lang/es"},  {5, "lang/ru"},
        {6, "lang/pt_br"}, {7, "lang/fr"}, {8, "lang/de"}, {9, "lang/zh_hans"}, {10, "lang/it"}, {11, "lang/th"},
        {12, "lang/id"}, {13, "lang/vi"}, {14, "lang/hi"}, {15, "lang/tr"},  {16, ""},        {-1, ""},
    };
    for (const auto& [language, folder] : cases) {
        SCOPED_TRACE(language);
        EXPECT_STREQ(languageAssetFolder(language), folder);
    }
}

TEST_F(TablesTest, ClassHelpFollowsTheImageSets)
{
    // Each set takes three rows, so sets start at 0, 3 and 6; language 9 has no set of its own and
    // reads from row 3.
    const std::pair<std::int8_t, int> cases[] = {{0, 0}, {1, 3}, {2, 6}, {9, 3}};
    for (const auto& [language, firstRow] : cases) {
        SCOPED_TRACE(static_cast<int>(language));
        ex_cLanguage = language;
        for (int line = 0; line < CLASS_HELP_LINE_COUNT; ++line)
            EXPECT_EQ(langClassDesc(line), ex_cLangClassDesc[firstRow + line]);
    }
    // Language 9 is still set, so an unchecked index would give 3 + 3 = 6, the first Japanese row.
    EXPECT_STREQ(langClassDesc(3), "");
    ex_cLanguage = 1;
    EXPECT_STREQ(langClassDesc(1), "Promoted or demoted when 3 arrows are filled.");
}

TEST_F(TablesTest, FlagsCycleAndPiecesAreBounded)
{
    EXPECT_STREQ(nationFlag(0), "kr");
    EXPECT_STREQ(nationFlag(15), "tr");
    // Flags wrap both ways over 16 entries: 16 becomes 0 and -1 becomes 15, which a bare C++
    // remainder would leave at -1. Pieces do not wrap and give null outside 0 to 11.
    EXPECT_STREQ(nationFlag(16), "kr");
    EXPECT_STREQ(nationFlag(-1), "tr");
    EXPECT_STREQ(pieceImage(0), "game/ingame_piece_w_king.webp");
    EXPECT_STREQ(pieceImage(11), "game/ingame_piece_b_pawn.webp");
    EXPECT_EQ(pieceImage(12), nullptr);
    EXPECT_EQ(pieceImage(-1), nullptr);
}

}  // namespace
