/*
 * Plays the part of the host: calls the setters for country, language, version, rewards,
 * achievements and restored progress, then checks the globals, the save files and the toasts that
 * result. SettersTest loads the saved state and empties the message queue before each test, so the
 * expected numbers build on the loaded defaults. Input that does not fit must leave the earlier
 * values alone, or mean English where a language is concerned. Where a setter saves, the file is
 * compared byte by byte as well as the memory.
 */
#include "recording_host.h"
#include "state_fixture.h"

#include "bridge/host_calls.h"
#include "bridge/host_setters.h"
#include "bridge/message_queue.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "engine/render/texture.h"
#include "engine/services/files.h"
#include "scratch_directory.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string_view>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the length of the view, so zero bytes inside the text survive. The span owns nothing, and
// the text must outlive the call it is passed to.
std::span<const char> text(std::string_view value)
{
    return {value.data(), value.size()};
}

TEST(LanguageCodes, CodesSelectTheirIndex)
{
    // A bare zh, or zh with an ending that is not listed, gives 9, while zh-TW with a hyphen gives
    // 3 just as zh_TW does. Matching respects case, so KO_KR is unknown. Unknown, one-letter,
    // empty and null codes all give 1, English.
    const std::pair<const char*, int> cases[] = {
        {"ko_KR", 0}, {"en_US", 1}, {"ja_JP", 2}, {"zh_TW", 3}, {"es_ES", 4}, {"ru_RU", 5}, {"pt_BR", 6},
        {"fr_FR", 7}, {"de_DE", 8}, {"zh_CN", 9}, {"it_IT", 10}, {"th_TH", 11}, {"in_ID", 12}, {"vi_VN", 13},
        {"hi_IN", 14}, {"tr_TR", 15}, {"ko", 0}, {"zh", 9}, {"zh_HK", 9}, {"zh_T", 9}, {"zh-TW", 3},
        // The host reports Indonesian with the old code "in"; "id" is not listed.
        {"id_ID", 1}, {"KO_KR", 1}, {"k", 1}, {"", 1}, {"xx_XX", 1},
    };
    for (const auto& [code, index] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(languageIndexForCode(code), index);
    }
    EXPECT_EQ(languageIndexForCode(nullptr), 1);
}

class SettersTest : public SaveDirTest {
protected:
    void SetUp() override
    {
        // Goes first because loadSavedState() needs the save directory to be in place.
        SaveDirTest::SetUp();
        loadSavedState();
        clearCommonMsg();
    }
    void TearDown() override
    {
        clearCommonMsg();
        SaveDirTest::TearDown();
    }

    std::vector<std::string> toasts()
    {
        std::vector<std::string> texts;
        // Gives the texts in the order the host received them. std::get throws if a toast's first
        // argument is not a string.
        for (const auto& call : m_host.bridge().calls_of("doToastMessage"))
            texts.push_back(std::get<std::string>(call.args.at(0)));
        return texts;
    }

    RecordingHost m_host;
};

TEST_F(SettersTest, CountryLanguageAndVersionFitTheirBuffers)
{
    setCountryLangVername(text("KR"), text("ko_KR"), text("1.2.3"));
    EXPECT_STREQ(ex_szPlayer1Flag, "KR");
    EXPECT_EQ(ex_cLanguage, 0);
    EXPECT_STREQ(ex_szVername, "1.2.3");

    // Too long for their buffers: treated as empty, so the previous values
    // stay and an over-long language code means English.
    setCountryLangVername(text("KORE"), text("zh_TW_extra_long"), text("123456789012"));
    EXPECT_STREQ(ex_szPlayer1Flag, "KR");
    EXPECT_EQ(ex_cLanguage, 1);
    EXPECT_STREQ(ex_szVername, "1.2.3");

    // The longest that fit: three characters for the country and eleven for the version, where
    // four and twelve were refused above.
    setCountryLangVername(text("USA"), text("zh_TW"), text("12345678901"));
    EXPECT_STREQ(ex_szPlayer1Flag, "USA");
    EXPECT_EQ(ex_cLanguage, 3);
    EXPECT_STREQ(ex_szVername, "12345678901");

    // An empty country or version keeps the earlier one, yet the language in the same call still
    // changes.
    setCountryLangVername(text(""), text("pt_BR"), text(""));
    EXPECT_STREQ(ex_szPlayer1Flag, "USA");
    EXPECT_EQ(ex_cLanguage, 6);
    EXPECT_STREQ(ex_szVername, "12345678901");
}

// The host's arrays are measured whole: padding after a terminator still
// counts towards the buffer size.
TEST_F(SettersTest, TextEndsAtAnEmbeddedTerminatorButTheArrayMustFit)
{
    struct Case {
        std::string_view country, version;
        const char* flag;
        const char* versionName;
    };
    // Values carry over from row to row. Row two is refused at 6 and 12 bytes although its text is
    // short, so JP and 2.0 stay from row one. Row three fits and is cut at its inner zero, giving
    // U. In row four the country is 4 bytes and is refused, and the empty version keeps 4.0.
    const Case cases[] = {
        {{"JP\0", 3}, {"2.0\0\0\0\0\0\0\0\0", 11}, "JP", "2.0"},
        {{"JP\0XYZ", 6}, {"3.0\0\0\0\0\0\0\0\0\0", 12}, "JP", "2.0"},
        {{"U\0S", 3}, {"4.0", 3}, "U", "4.0"},
        {{"KR\0\0", 4}, {"", 0}, "U", "4.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country));
        setCountryLangVername(text(c.country), text("ja"), text(c.version));
        EXPECT_STREQ(ex_szPlayer1Flag, c.flag);
        EXPECT_STREQ(ex_szVername, c.versionName);
    }
}

TEST_F(SettersTest, LanguageIndexOutsideTheTableMeansEnglish)
{
    // The table ends at 15, so 16 is the first index beyond it.
    for (const int lang : {16, 127, -1, -128, 1000}) {
        SCOPED_TRACE(lang);
        // Starts away from English, so that the fall back to 1 can be seen.
        ex_cLanguage = 0;
        setLanguageEtc(lang, nullptr, nullptr);
        EXPECT_EQ(ex_cLanguage, 1);
    }
    setLanguageEtc(15, "TR", "9.9");
    EXPECT_EQ(ex_cLanguage, 15);
    EXPECT_STREQ(ex_szPlayer1Flag, "TR");
}

// The language the host reports picks that language's copies of the images.
TEST_F(SettersTest, ReportedLanguageChoosesItsCopiesOfTheImages)
{
    const test_support::ScratchDirectory assets;
    for (const char* copy : {"lang/de/main/online.webp", "lang/zh_hant/main/online.webp", "lang/ko/main/online.webp"}) {
        std::filesystem::create_directories(std::filesystem::path(assets.file(copy)).parent_path());
        // The content is not a real image; asset_variant_of() is asked here for a path alone, so
        // the file just has to exist.
        std::ofstream(assets.file(copy)) << "image";
    }
    engine::set_asset_search_path({assets.path()});
    // The plain path is expected where the scratch assets hold no copy for the language, as with
    // zh_CN. An unknown code counts as English and gives the plain path too.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE", "lang/de/main/online.webp"}, {"zh_TW", "lang/zh_hant/main/online.webp"},
        {"ko_KR", "lang/ko/main/online.webp"}, {"zh_CN", "main/online.webp"},
        {"en_US", "main/online.webp"},         {"xx_XX", "main/online.webp"},
    };
    for (const auto& [code, loaded] : cases) {
        SCOPED_TRACE(code);
        setCountryLangVername(text("US"), text(code), text("1.0"));
        EXPECT_EQ(engine::asset_variant_of("main/online.webp"), loaded);
    }
    setLanguageEtc(8, nullptr, nullptr);
    EXPECT_EQ(engine::asset_variant_of("main/online.webp"), "lang/de/main/online.webp");
    // Index 99 means English, so the German copy chosen just before must no longer be used.
    setLanguageEtc(99, nullptr, nullptr);
    EXPECT_EQ(engine::asset_variant_of("main/online.webp"), "main/online.webp");
    engine::set_asset_search_path({});
}

TEST_F(SettersTest, RewardGrantAddsItemsSavesAndShowsAToast)
{
    setRewardAdUndo(2);

    // The count starts at 3 and the grant adds 2. In the info file the 5 sits at offset 4, and the
    // toast names the 2 granted, not the new total.
    EXPECT_EQ(ex_nUndoItem, 5);
    EXPECT_TRUE(ex_bRewardAdUndo);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0, 1, 1, 0, 5, 0, 0, 0, 0}));
    EXPECT_EQ(toasts(), std::vector<std::string> {"2 Reward"});
}

TEST_F(SettersTest, RewardGrantBelowOneDoesNothing)
{
    // The bytes are kept to show afterwards that a refused grant leaves the file as it was.
    const Bytes before = file_bytes(INFO_FILE_NAME);
    for (const int n : {0, -3, INT_MIN}) {
        SCOPED_TRACE(n);
        setRewardAdUndo(n);
    }
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_FALSE(ex_bRewardAdUndo);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), before);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(SettersTest, RewardGrantStopsAtTheLargestCount)
{
    // INT_MAX - 1 plus INT_MAX does not fit in an int, and signed overflow is undefined in C++, so
    // the total has to stop at INT_MAX.
    ex_nUndoItem = INT_MAX - 1;
    setRewardAdUndo(INT_MAX);
    EXPECT_EQ(ex_nUndoItem, INT_MAX);
    EXPECT_EQ(toasts(), std::vector<std::string> {"2147483647 Reward"});
}

TEST_F(SettersTest, RewardAdvertReadiness)
{
    setRewardAdLoaded();
    EXPECT_EQ(ex_cRewardAdLoad, 1);
    // Asking for the advert uses up its readiness, so the flag drops to 0 until the host reports
    // another one loaded.
    doRewardAdOn();
    EXPECT_EQ(ex_cRewardAdLoad, 0);
}

TEST_F(SettersTest, AchievementsWithinTheRecordAreSaved)
{
    setAchievement(0);
    setAchievement(12);
    // The record has thirteen entries, 0 to 12, so 13 is the first index past its end. None of
    // these may change a byte of the file.
    for (const int index : {13, -1, 200}) {
        SCOPED_TRACE(index);
        setAchievement(index);
    }
    Bytes expected(13, 0);
    expected[0] = 1;
    expected[12] = 1;
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME), expected);
}

TEST_F(SettersTest, RestoredProgressIsSpreadAndSaved)
{
    // Laid out as makeProgressBlock() writes it: class 4, results 1, 1, 2, 0 and 3, review byte
    // 10, then thirteen achievement bytes, of which the first two are 1 and the last is 7.
    const char block[PROGRESS_BLOCK_SIZE] = {4, 1, 1, 2, 0, 3, 10, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    setSavedData(8, 6, 2, 30, 9, block, PROGRESS_BLOCK_SIZE);

    EXPECT_EQ(ex_nPlayer1Win, 8);
    EXPECT_EQ(ex_nPlayer1Lose, 6);
    EXPECT_EQ(ex_nPlayer1Draw, 2);
    EXPECT_EQ(ex_nAIScore, 30);
    EXPECT_EQ(ex_nUndoItem, 9);
    EXPECT_EQ(savedClass(), 4);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0, 1, 1, 10, 9, 0, 0, 0, 0}));
    // The file orders its counts as wins 8, draws 2 and losses 6, unlike the setter, which takes
    // losses before draws. Each count fills four bytes, low byte first. The class, the five
    // results and the computer score 30 follow.
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME),
              (Bytes {8, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 4, 1, 1, 2, 0, 3, 30, 0, 0, 0}));
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME), (Bytes {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
    // What the host is given back is what it restored.
    EXPECT_EQ(makeProgressBlock(), Bytes(block, block + PROGRESS_BLOCK_SIZE));
}

TEST_F(SettersTest, RestoreWithAWrongSizedBlockChangesNothing)
{
    const std::vector<std::string> files = {INFO_FILE_NAME, GAME_INFO_FILE_NAME, ACHIEVE_FILE_NAME};
    std::vector<Bytes> before;
    for (const std::string& file : files)
        before.push_back(file_bytes(file));
    // One byte longer than a block, so that even the largest length passed below stays within the
    // array.
    const char block[21] = {4, 1, 1, 2, 0, 3, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    for (const int length : {19, 21, 0, -20}) {
        SCOPED_TRACE(length);
        setSavedData(8, 6, 2, 30, 9, block, length);
    }
    // The length is right here, so the null pointer alone must be enough to refuse the restore.
    setSavedData(8, 6, 2, 30, 9, nullptr, PROGRESS_BLOCK_SIZE);

    // The values loaded at set-up, among them three undo items and class 0, must still be there
    // after the five refused calls.
    EXPECT_EQ(ex_nPlayer1Win, 0);
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_EQ(savedClass(), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(file_bytes(files[i]), before[i]) << files[i];
}

}  // namespace
