/*
 * Checks the sound helpers against a recording audio backend and the flag lookup against a
 * temporary asset directory. The helpers consult switches in ex_cInfo, so the tests flip those
 * bytes and compare which calls reached the backend and in what order. Both fixtures replace an
 * engine-wide setting and put the previous one back afterwards.
 */
#include "state_fixture.h"

#include "bridge/sound_helpers.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "state/shared_state.h"

#include <unistd.h>

namespace {

using Call = engine::RecordingAudio::Call;

class SoundHelpersTest : public testing::Test {
protected:
    void SetUp() override
    {
        restoreLoadTimeState();
        auto audio = std::make_unique<engine::RecordingAudio>();
        // Taken before the move, since the engine owns the backend from the next line on.
        m_pAudio = audio.get();
        m_pPrevious = engine::set_audio(std::move(audio));
    }
    void TearDown() override
    {
        engine::set_audio(std::move(m_pPrevious));
        restoreLoadTimeState();
    }

    engine::RecordingAudio* m_pAudio = nullptr;
    std::unique_ptr<engine::Audio> m_pPrevious;
};

TEST_F(SoundHelpersTest, MusicPlaysOnlyWhenSwitchedOnAndSilent)
{
    playBackgroundMusic("snd/18_main_bgm.ogg");
    playBackgroundMusic("snd/19_play_bgm.ogg");
    // The second request leaves no trace because music is already playing. The first sets the
    // volume before it starts the track.
    EXPECT_EQ(m_pAudio->calls(), (std::vector<Call> {{"set_music_volume", "", {0.5f}},
                                                     {"play_music", "snd/18_main_bgm.ogg", {}}}));

    m_pAudio->clear_calls();
    stopBackgroundMusic();
    stopBackgroundMusic();
    // The second stop finds nothing playing and is not passed on.
    EXPECT_EQ(m_pAudio->calls(), (std::vector<Call> {{"stop_music", "", {}}}));
}

// Switching music on starts nothing by itself: the screen has to ask again.
TEST_F(SoundHelpersTest, MusicSwitchedOffStaysSilentUntilAskedAgain)
{
    ex_cInfo[INFO_MUSIC_BYTE] = 0;
    playBackgroundMusic("snd/18_main_bgm.ogg");
    ex_cInfo[INFO_MUSIC_BYTE] = 1;
    // An empty list also shows that the refused request did not touch the volume.
    EXPECT_TRUE(m_pAudio->calls().empty());

    playBackgroundMusic("snd/18_main_bgm.ogg");
    EXPECT_TRUE(m_pAudio->is_music_playing());
}

TEST_F(SoundHelpersTest, EffectsPlayOnlyWhenSwitchedOn)
{
    playEffect("snd/01_click.ogg");
    ex_cInfo[INFO_EFFECT_BYTE] = 0;
    playEffect("snd/03_check.ogg");
    stopEffect();
    // The second effect is missing because the switch was off by then, but stopping is passed on
    // regardless of the switch.
    EXPECT_EQ(m_pAudio->calls(), (std::vector<Call> {{"set_effects_volume", "", {0.5f}},
                                                     {"play_effect", "snd/01_click.ogg", {1.0f, 0.0f, 1.0f}},
                                                     {"stop_all_effects", "", {}}}));
}

TEST_F(SoundHelpersTest, SixteenEffectsAreLoadedAndReleased)
{
    preloadAllEffect();
    releaseAllEffect();
    const auto& calls = m_pAudio->calls();
    ASSERT_EQ(calls.size(), 32u);
    // Sixteen files are numbered 01 to 17 without 11, so index 10 holds number 12 and index 15
    // holds number 17.
    EXPECT_EQ(calls[0], (Call {"preload_effect", "snd/01_click.ogg", {}}));
    EXPECT_EQ(calls[10], (Call {"preload_effect", "snd/12_moved.ogg", {}})) << "there is no effect 11";
    EXPECT_EQ(calls[15], (Call {"preload_effect", "snd/17_timer.ogg", {}}));
    // Releases follow the sixteen loads in the same order, so call 16 + i must name the file of
    // call i.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[16 + i].method, "unload_effect");
        EXPECT_EQ(calls[16 + i].path, calls[i].path);
    }
}

class NationSpriteTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that happen at the same time out of each other's
        // directory.
        m_dir = std::filesystem::temp_directory_path() / ("tidemark-flags-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "flag");
        // Both files get the same small picture, saved as PNG data under .webp names; the test
        // tells them apart by path.
        const engine::Image image(2, 2, {200, 10, 10, 255});
        ASSERT_TRUE(image.save_png((m_dir / "flag/kr.webp").string()));
        ASSERT_TRUE(image.save_png((m_dir / "flag/none.webp").string()));
        m_vPreviousPath = engine::asset_search_path();
        engine::set_asset_search_path({m_dir.string()});
    }
    void TearDown() override
    {
        // The search path is put back first, so it does not point to a directory that is being
        // removed.
        engine::set_asset_search_path(m_vPreviousPath);
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_dir;
    std::vector<std::string> m_vPreviousPath;
};

TEST_F(NationSpriteTest, FlagOrNone)
{
    // Upper-case letters are lowered to match the file name. An unknown, empty or null code, or
    // one with path characters, falls back to the none picture.
    const std::pair<const char*, const char*> cases[] = {
        {"kr", "flag/kr.webp"},      {"KR", "flag/kr.webp"},     {"Kr", "flag/kr.webp"},
        {"zz", "flag/none.webp"},    {"", "flag/none.webp"},     {nullptr, "flag/none.webp"},
        {"../kr", "flag/none.webp"}, {"k/", "flag/none.webp"},
    };
    for (const auto& [code, image] : cases) {
        SCOPED_TRACE(code ? code : "null");
        const auto sprite = getNationSprite(code);
        // Stops before the dereference below if no sprite came back.
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->image_path(), image);
    }
}

}  // namespace
