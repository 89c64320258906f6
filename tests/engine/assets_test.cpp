// Every file the game loads is present in assets/ and loads through the
// engine (images, the animation pair) or the libraries behind it (fonts, sounds).

#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/skeleton.h"
#include "engine/render/texture.h"
#include "engine/services/files.h"

namespace {

// Holds the root that is put in front of a listed path, with a slash between, wherever a test goes
// past the engine's lookup: is_file, TTF_OpenFont and Mix_LoadWAV. The engine's own loaders get
// the bare listed path and find this root through the search path.
const std::string kAssetDir = TIDEMARK_SOURCE_ASSETS;
const std::string kAssetList = std::string(TIDEMARK_SOURCE_TOOLS) + "/assets/assets.txt";

// The animations the screens play by name.
constexpr std::array<std::string_view, 20> kAnimationNames = {
    "text_castling",  "text_enpassant",  "text_promotion",  "text_check",      "text_checkmate",
    "text_stalemate", "text_draw",       "text_overtime",   "ingame_die",      "result_win",
    "result_winner",  "result_lose",     "result_draw",     "result_upgrade1", "result_upgrade2",
    "title_en",       "title_ko",        "title_ja",        "set_cursor_large", "set_cursor_small",
};

// Takes each line whole as a path relative to the asset root; blank lines and those whose first
// character is # are skipped. A list that cannot be opened gives an empty vector, not an error.
std::vector<std::string> listed_assets()
{
    std::vector<std::string> paths;
    std::ifstream list(kAssetList);
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line.front() != '#')
            paths.push_back(line);
    return paths;
}

// The folders of the languages' own copies, one per language but English.
constexpr std::array<std::string_view, 15> kLanguageFolders = {
    "ko", "ja", "zh_hant", "es", "ru", "pt_br", "fr", "de", "zh_hans", "it", "th", "id", "vi", "hi", "tr",
};

// Countries whose flag a player sees: the home of every language the game
// speaks, the countries the waiting popup cycles through, and the most
// populous countries of the world. Any other country shows flag/none.webp.
constexpr std::array<std::string_view, 76> kFlagCountries = {
    // languages
    "kr", "us", "gb", "jp", "tw", "es", "ru", "br", "fr", "de", "cn", "it", "th", "id", "vn", "in", "tr",
    // the waiting popup's others
    "au", "ca", "mx", "na", "gr",
    // by population
    "pk", "ng", "bd", "et", "eg", "ph", "cd", "ir", "tz", "za", "ke", "mm", "co", "sd", "ug", "dz", "iq", "ar",
    "af", "ye", "ao", "ua", "ma", "pl", "uz", "my", "mz", "gh", "pe", "sa", "mg", "ci", "np", "cm", "ve", "ne",
    "kp", "sy", "ml", "bf", "lk", "mw", "zm", "td", "kz", "cl", "ro", "so", "sn", "gt", "nl", "ec", "kh", "zw",
};
constexpr std::string_view kNoFlag = "none";

bool ends_with(std::string_view text, std::string_view suffix)
{
    // The size test has to come first: the subtraction is unsigned, so a 4-character text against
    // a 5-character suffix would wrap to a huge position and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

class AssetsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite, and SDL_ttf stays up until the last one
        // is done.
        engine::set_asset_search_path({kAssetDir});
        ASSERT_EQ(TTF_Init(), 0);
    }
    static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_F(AssetsTest, EveryListedFileExists)
{
    const std::vector<std::string> paths = listed_assets();
    // Guards the loops in the other tests too: over an empty list they would pass without having
    // looked at a single file.
    ASSERT_GT(paths.size(), 200u) << "cannot read " << kAssetList;
    for (const std::string& path : paths)
        EXPECT_TRUE(engine::is_file(kAssetDir + "/" + path)) << path;
}

TEST_F(AssetsTest, EveryImageDecodes)
{
    for (const std::string& path : listed_assets()) {
        if (!ends_with(path, ".webp") && !ends_with(path, ".png"))
            continue;
        SCOPED_TRACE(path);
        const engine::TexturePtr texture = engine::TextureCache::shared().load(path);
        // Fatal, because the next two lines dereference the texture.
        ASSERT_NE(texture, nullptr);
        EXPECT_GT(texture->width(), 0);
        EXPECT_GT(texture->height(), 0);
    }
}

// The animations as a language's copy of the atlas and its words page give them.
void expect_every_animation(const std::string& language)
{
    engine::set_asset_variant_folder("lang/" + language);
    std::string error;
    const auto data = engine::SkeletonData::load("ani/chess.json", "ani/chess.atlas", &error);
    engine::set_asset_variant_folder("");
    ASSERT_NE(data, nullptr) << error;
    for (std::string_view name : kAnimationNames)
        EXPECT_NE(data->find(name), nullptr) << name;
}

// A language's copy stands in for a listed image wherever the game shows it,
// so it must be one, and of the same size, or the layout around it breaks.
TEST_F(AssetsTest, EveryLanguageCopyReplacesAListedImageOfItsSize)
{
    const std::vector<std::string> paths = listed_assets();
    int copies = 0;
    for (const auto& folder : std::filesystem::directory_iterator(kAssetDir + "/lang")) {
        const std::string language = folder.path().filename().string();
        SCOPED_TRACE(language);
        EXPECT_NE(std::ranges::find(kLanguageFolders, language), kLanguageFolders.end()) << "unknown language folder";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_regular_file())
                continue;
            const std::string copy = std::filesystem::relative(entry.path(), kAssetDir).string();
            const std::string image = std::filesystem::relative(entry.path(), folder.path()).string();
            SCOPED_TRACE(copy);
            ++copies;
            // Korean and Japanese players see their own folders of the images
            // made per language set, so no language has a copy of those, and
            // those two have none of the English set's either.
            const bool bOwnSet = language == "ko" || language == "ja";
            EXPECT_EQ(copy.find("/kr/"), std::string::npos);
            EXPECT_EQ(copy.find("/jp/"), std::string::npos);
            EXPECT_TRUE(!bOwnSet || copy.find("/en/") == std::string::npos);
            ASSERT_NE(std::ranges::find(paths, image), paths.end()) << "a copy of a file the game never loads";
            if (ends_with(copy, ".atlas")) {
                expect_every_animation(language);
                continue;
            }
            const engine::TexturePtr original = engine::TextureCache::shared().load(image);
            const engine::TexturePtr translated = engine::TextureCache::shared().load(copy);
            ASSERT_NE(original, nullptr);
            ASSERT_NE(translated, nullptr);
            EXPECT_EQ(translated->size(), original->size());
        }
    }
    EXPECT_GT(copies, 0);
}

// The flags shipped are exactly those of the countries above, and the neutral one.
TEST_F(AssetsTest, TheFlagsAreThoseOfTheCountryList)
{
    std::vector<std::string> listed;
    for (const std::string& path : listed_assets())
        if (path.starts_with("flag/") && ends_with(path, ".webp"))
            listed.push_back(path.substr(5, path.size() - 10));
    std::vector<std::string> expected(kFlagCountries.begin(), kFlagCountries.end());
    expected.emplace_back(kNoFlag);
    std::ranges::sort(listed);
    std::ranges::sort(expected);
    EXPECT_EQ(std::ranges::adjacent_find(expected), expected.end()) << "a country is listed twice";
    EXPECT_EQ(listed, expected);
    for (const std::string& country : expected) {
        SCOPED_TRACE(country);
        const engine::TexturePtr flag = engine::TextureCache::shared().load("flag/" + country + ".webp");
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->size(), (engine::Size{66, 44}));
    }
}

TEST_F(AssetsTest, EveryFontOpens)
{
    for (const std::string& path : listed_assets()) {
        if (!ends_with(path, ".ttf"))
            continue;
        SCOPED_TRACE(path);
        TTF_Font* font = TTF_OpenFont((kAssetDir + "/" + path).c_str(), 24);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, 'A'));
        // Fonts have to be closed before the suite's TTF_Quit.
        TTF_CloseFont(font);
    }
}

TEST_F(AssetsTest, EverySoundDecodes)
{
    // Decoders register only once a device is open; the test main picks the
    // dummy driver, so this needs no sound card.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    for (const std::string& path : listed_assets()) {
        if (!ends_with(path, ".ogg"))
            continue;
        SCOPED_TRACE(path);
        Mix_Chunk* sound = Mix_LoadWAV((kAssetDir + "/" + path).c_str());
        ASSERT_NE(sound, nullptr) << Mix_GetError();
        EXPECT_GT(sound->alen, 0u);
        // Chunks are freed inside the loop, while the device they were converted for is still
        // open.
        Mix_FreeChunk(sound);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(AssetsTest, TheAnimationFileHoldsEveryNamedAnimation)
{
    std::string error;
    const auto data = engine::SkeletonData::load("ani/chess.json", "ani/chess.atlas", &error);
    ASSERT_NE(data, nullptr) << error;
    for (std::string_view name : kAnimationNames)
        EXPECT_NE(data->find(name), nullptr) << name;
}

}  // namespace
