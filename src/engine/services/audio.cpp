/*
 * Keeps the process-wide audio device, which is a recorder until another is installed. Requests to
 * the recorder go through record(), which appends them to one list in call order; played_effects()
 * later filters that list. Beside the list, play_music() and stop_music() keep a flag that
 * is_music_playing() reads. audio() lends out the current device, while set_audio() changes who
 * owns it.
 */
#include "engine/services/audio.h"

#include <utility>

namespace engine {
namespace {

std::unique_ptr<Audio>& installed_audio()
{
    static std::unique_ptr<Audio> device = std::make_unique<RecordingAudio>();
    return device;
}

}  // namespace

void RecordingAudio::record(std::string method, std::string path, std::vector<float> numbers)
{
    m_vCalls.push_back(Call{std::move(method), std::move(path), std::move(numbers)});
}

void RecordingAudio::preload_effect(const std::string& path)
{
    record("preload_effect", path);
}

void RecordingAudio::unload_effect(const std::string& path)
{
    record("unload_effect", path);
}

void RecordingAudio::set_effects_volume(float volume)
{
    record("set_effects_volume", {}, {volume});
}

void RecordingAudio::play_effect(const std::string& path, float pitch, float pan, float gain)
{
    record("play_effect", path, {pitch, pan, gain});
}

void RecordingAudio::stop_all_effects()
{
    record("stop_all_effects");
}

void RecordingAudio::pause_all_effects()
{
    record("pause_all_effects");
}

void RecordingAudio::resume_all_effects()
{
    record("resume_all_effects");
}

void RecordingAudio::set_music_volume(float volume)
{
    record("set_music_volume", {}, {volume});
}

void RecordingAudio::play_music(const std::string& path)
{
    record("play_music", path);
    m_bMusicPlaying = true;
}

void RecordingAudio::stop_music()
{
    record("stop_music");
    m_bMusicPlaying = false;
}

bool RecordingAudio::is_music_playing() const
{
    return m_bMusicPlaying;
}

void RecordingAudio::pause_music()
{
    record("pause_music");
}

void RecordingAudio::resume_music()
{
    record("resume_music");
}

// Repeats are kept and other calls skipped: playing a, preloading b and playing a again gives a,
// a.
std::vector<std::string> RecordingAudio::played_effects() const
{
    std::vector<std::string> paths;
    for (const Call& call : m_vCalls) {
        if (call.method == "play_effect")
            paths.push_back(call.path);
    }
    return paths;
}

Audio& audio()
{
    return *installed_audio();
}

// Null puts a fresh recorder in place, so audio() still has an object to return. The caller owns
// the old device, and references taken earlier from audio() die with it.
std::unique_ptr<Audio> set_audio(std::unique_ptr<Audio> device)
{
    if (!device)
        device = std::make_unique<RecordingAudio>();
    return std::exchange(installed_audio(), std::move(device));
}

}  // namespace engine
