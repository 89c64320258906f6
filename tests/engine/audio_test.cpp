/*
 * Checks two audio back ends behind one interface: a recording that notes calls, and SDL_mixer
 * playback. The recording is compared call by call. The mixer gets the same calls for a good, a
 * damaged and a missing file, once with a working driver and once with a driver name SDL does not
 * know, and is judged by whether it claims music is playing and by its event log lines. The asset
 * search path, the driver variable and the installed audio object are process-wide, so tests that
 * change them put them back or clear them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "service_test_support.h"

namespace {

using engine_test::EventLogCapture;
using test_support::ScratchDirectory;
using Call = engine::RecordingAudio::Call;

// Writes the lowest `bytes` bytes of the value, least significant first, which is the order WAV
// headers use. 22050 is 0x5622, so four bytes come out as 22 56 00 00. `bytes` must not exceed 4,
// since shifting a 32-bit value by 32 is undefined.
void append_le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A tenth of a second of 16-bit mono silence as a WAV file.
std::string silent_wav()
{
    constexpr std::uint32_t kRate = 22050;
    // 22050 / 10 gives 2205 samples, and two bytes for each make 4410.
    constexpr std::uint32_t kDataBytes = kRate / 10 * 2;
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
    // header make 36, plus the samples. That is 4446 here, in a file of 4454 bytes.
    append_le(wav, 36 + kDataBytes, 4);
    wav += "WAVEfmt ";
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    append_le(wav, 16, 4);
    append_le(wav, 1, 2);  // PCM
    append_le(wav, 1, 2);  // mono
    append_le(wav, kRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. These must agree with
    // each other: one channel of 16 bits is 2 bytes a frame.
    append_le(wav, kRate * 2, 4);
    append_le(wav, 2, 2);
    append_le(wav, 16, 2);
    wav += "data";
    append_le(wav, kDataBytes, 4);
    wav.append(kDataBytes, '\0');
    return wav;
}

TEST(RecordingAudio, RecordsEveryCallInOrder)
{
    engine::RecordingAudio audio;
    audio.preload_effect("snd/03_check.ogg");
    audio.set_effects_volume(0.5f);
    audio.play_effect("snd/03_check.ogg", 1.0f, 0.0f, 1.0f);
    audio.pause_all_effects();
    audio.resume_all_effects();
    audio.stop_all_effects();
    audio.unload_effect("snd/03_check.ogg");
    audio.set_music_volume(0.5f);
    audio.play_music("snd/bgm.ogg");
    audio.pause_music();
    audio.resume_music();
    audio.stop_music();

    // Calls without a path are recorded with an empty one, and calls without numbers with an empty
    // list. Exact comparison of the floats works because 0.5 and 1 have exact binary forms.
    const std::vector<Call> expected = {
        {"preload_effect", "snd/03_check.ogg", {}},
        {"set_effects_volume", "", {0.5f}},
        {"play_effect", "snd/03_check.ogg", {1.0f, 0.0f, 1.0f}},
        {"pause_all_effects", "", {}},
        {"resume_all_effects", "", {}},
        {"stop_all_effects", "", {}},
        {"unload_effect", "snd/03_check.ogg", {}},
        {"set_music_volume", "", {0.5f}},
        {"play_music", "snd/bgm.ogg", {}},
        {"pause_music", "", {}},
        {"resume_music", "", {}},
        {"stop_music", "", {}},
    };
    EXPECT_EQ(audio.calls(), expected);
    // Preloading, unloading and music leave no entry here, though they stand in the full list.
    EXPECT_EQ(audio.played_effects(), std::vector<std::string>{"snd/03_check.ogg"});
}

TEST(RecordingAudio, TellsWhetherMusicPlays)
{
    engine::RecordingAudio audio;
    EXPECT_FALSE(audio.is_music_playing());
    audio.play_music("snd/bgm.ogg");
    EXPECT_TRUE(audio.is_music_playing());
    // A paused track still counts as playing: the game asks so as not to
    // start it twice.
    audio.pause_music();
    EXPECT_TRUE(audio.is_music_playing());
    audio.stop_music();
    EXPECT_FALSE(audio.is_music_playing());

    audio.clear_calls();
    EXPECT_TRUE(audio.calls().empty());
}

// Real SDL_mixer audio on the sound device the environment offers: the dummy
// driver of the test main, or none at all.
class MixerAudio : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::write_file_atomically(scratch.file("check.wav"), silent_wav()));
        // Exists but has no RIFF header, so it fails in decoding, while missing.wav, which is
        // never written, fails in the lookup.
        ASSERT_TRUE(engine::write_file_atomically(scratch.file("bad.wav"), "not a sound"));
        engine::set_asset_search_path({scratch.path()});
    }
    void TearDown() override { engine::set_asset_search_path({}); }

    // Every call the game makes, with good, damaged and missing files.
    static void exercise(engine::Audio& audio)
    {
        for (const char* path : {"check.wav", "bad.wav", "missing.wav"}) {
            SCOPED_TRACE(path);
            audio.preload_effect(path);
            audio.set_effects_volume(0.5f);
            audio.play_effect(path, 1.0f, -1.0f, 1.0f);
            // Plays the same path again with other values while the first play may still be
            // sounding.
            audio.play_effect(path, 2.0f, 0.5f, 0.25f);
            audio.pause_all_effects();
            audio.resume_all_effects();
            audio.stop_all_effects();
            audio.unload_effect(path);
            // The second unload covers a path that has already been let go.
            audio.unload_effect(path);
        }
    }

    static void expect_music_follows_play_and_stop(engine::Audio& audio)
    {
        audio.set_music_volume(0.5f);
        audio.play_music("check.wav");
        EXPECT_TRUE(audio.is_music_playing());
        audio.pause_music();
        EXPECT_TRUE(audio.is_music_playing());
        audio.resume_music();
        audio.stop_music();
        EXPECT_FALSE(audio.is_music_playing());
        // The stopped track stays loaded and starts again.
        audio.play_music("check.wav");
        EXPECT_TRUE(audio.is_music_playing());
        // Comes while check.wav is playing, so it shows that a track that cannot be loaded still
        // ends the one before it. The damaged file below then starts from silence and must not
        // count as playing either.
        audio.play_music("missing.wav");
        EXPECT_FALSE(audio.is_music_playing());
        audio.play_music("bad.wav");
        EXPECT_FALSE(audio.is_music_playing());
    }

    ScratchDirectory scratch;
};

TEST_F(MixerAudio, PlaysOnTheDummyDevice)
{
    const std::unique_ptr<engine::Audio> audio = engine::make_mixer_audio();
    exercise(*audio);
    expect_music_follows_play_and_stop(*audio);
}

TEST_F(MixerAudio, CarriesOnSilentlyWithoutASoundDevice)
{
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the text getenv points to may change with the setenv below. The optional
    // tells a variable that was unset from one that was set but empty.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // Set before the audio is made, so this name is in force whenever the device gets opened.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // Lives in an inner block so that it is destroyed before the driver variable is restored.
        const std::unique_ptr<engine::Audio> audio = engine::make_mixer_audio();
        exercise(*audio);
        audio->play_music("check.wav");
        // Without a device the answer still follows play and stop, and a missing file still does
        // not count.
        EXPECT_TRUE(audio->is_music_playing());
        audio->stop_music();
        EXPECT_FALSE(audio->is_music_playing());
        audio->play_music("missing.wav");
        EXPECT_FALSE(audio->is_music_playing());
    }
    if (saved)
        setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST_F(MixerAudio, ReportsWhatItPlaysToTheEventLog)
{
    const EventLogCapture log;
    const std::unique_ptr<engine::Audio> audio = engine::make_mixer_audio();
    audio->play_effect("check.wav", 1.0f, 0.0f, 1.0f);
    audio->play_music("check.wav");
    audio->stop_music();
    // Stopping what is not playing is no event.
    audio->stop_music();

    // The whole log is compared, so making the audio must not add a line of its own.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"sound check.wav", "music check.wav", "music stop"}));
}

TEST(ProcessWideAudio, IsARecordingUntilOneIsInstalled)
{
    auto* recording = dynamic_cast<engine::RecordingAudio*>(&engine::audio());
    ASSERT_NE(recording, nullptr);

    auto replacement = std::make_unique<engine::RecordingAudio>();
    // Taken before the move; the pointer stays good while the replacement is installed.
    engine::RecordingAudio* expected = replacement.get();
    std::unique_ptr<engine::Audio> previous = engine::set_audio(std::move(replacement));
    EXPECT_EQ(previous.get(), recording);
    engine::audio().play_effect("snd/01_move.ogg", 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(expected->played_effects(), std::vector<std::string>{"snd/01_move.ogg"});
    // Puts the recording back for later tests. The replacement is handed back and destroyed at
    // once, so `expected` must not be used after this.
    engine::set_audio(std::move(previous));
}

}  // namespace
