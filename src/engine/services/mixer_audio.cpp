#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/services/audio.h"
#include "engine/services/event_log.h"
#include "engine/services/files.h"
#include "engine/services/quiet_output.h"

namespace engine {
namespace {

constexpr int kSampleRate = 44100;           // Hz
constexpr int kOutputChannels = 2;           // stereo
constexpr int kChunkSize = 1024;             // sample frames per mixing buffer
constexpr int kEffectChannels = 16;          // effects that can sound at once
constexpr int kAnyFreeChannel = -1;
constexpr int kAllChannels = -1;
constexpr int kPlayOnce = 0;
constexpr int kLoopForever = -1;
constexpr Uint8 kFullPan = 255;
constexpr int kKeepFileOpen = 0;

// Mix_LoadWAV leaks the file handle when it cannot make sense of the file,
// so the handle is kept here and closed either way.
Mix_Chunk* load_chunk(const std::string& fullPath)
{
    SDL_RWops* file = SDL_RWFromFile(fullPath.c_str(), "rb");
    if (!file)
        return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, kKeepFileOpen);
    SDL_RWclose(file);
    return chunk;
}

int mixer_volume(float volume)
{
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// SDL_mixer behind the Audio seam. When the sound device cannot be opened the
// object still answers every call, keeping only the state callers can ask
// about, so the game runs on unchanged without sound.
class MixerAudio final : public Audio {
public:
    MixerAudio() : m_bOpen(open_device()) {}
    ~MixerAudio() override { close_device(); }

    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void preload_effect(const std::string& path) override { loaded_effect(path); }

    void unload_effect(const std::string& path) override
    {
        const auto found = m_Effects.find(path);
        if (found == m_Effects.end())
            return;
        Mix_FreeChunk(found->second);
        m_Effects.erase(found);
    }

    void set_effects_volume(float volume) override { m_fEffectsVolume = volume; }

    void play_effect(const std::string& path, float, float pan, float gain) override
    {
        log_event("sound " + path);
        Mix_Chunk* chunk = loaded_effect(path);
        if (!chunk)
            return;
        const int channel = Mix_PlayChannel(kAnyFreeChannel, chunk, kPlayOnce);
        if (channel < 0)
            return;
        Mix_Volume(channel, mixer_volume(m_fEffectsVolume * gain));
        set_channel_pan(channel, pan);
    }

    void stop_all_effects() override { when_open([] { Mix_HaltChannel(kAllChannels); }); }
    void pause_all_effects() override { when_open([] { Mix_Pause(kAllChannels); }); }
    void resume_all_effects() override { when_open([] { Mix_Resume(kAllChannels); }); }

    void set_music_volume(float volume) override
    {
        m_fMusicVolume = volume;
        when_open([volume] { Mix_VolumeMusic(mixer_volume(volume)); });
    }

    void play_music(const std::string& path) override
    {
        log_event("music " + path);
        m_bMusicPlaying = load_music(path);
        if (!m_bMusicPlaying || !m_bOpen)
            return;
        Mix_VolumeMusic(mixer_volume(m_fMusicVolume));
        Mix_PlayMusic(m_pMusic, kLoopForever);
    }

    void stop_music() override
    {
        if (!m_bMusicPlaying)
            return;
        log_event("music stop");
        m_bMusicPlaying = false;
        when_open([] { Mix_HaltMusic(); });
    }

    bool is_music_playing() const override { return m_bMusicPlaying; }
    void pause_music() override { when_open([] { Mix_PauseMusic(); }); }
    void resume_music() override { when_open([] { Mix_ResumeMusic(); }); }

private:
    // Without a device the game carries on silently: a player is not told,
    // the event log hears it once.
    static bool open_device()
    {
        const QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log_event(std::string("sound off: ") + SDL_GetError());
            return false;
        }
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkSize) == 0) {
            Mix_AllocateChannels(kEffectChannels);
            return true;
        }
        log_event(std::string("sound off: ") + Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }

    void close_device()
    {
        if (!m_bOpen)
            return;
        Mix_HaltChannel(kAllChannels);
        Mix_HaltMusic();
        for (const auto& [path, chunk] : m_Effects)
            Mix_FreeChunk(chunk);
        if (m_pMusic)
            Mix_FreeMusic(m_pMusic);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    template <typename Action>
    void when_open(Action action) const
    {
        if (m_bOpen)
            action();
    }

    // The effect's sample, loaded on first use; null without a device or
    // when the file is missing or unreadable.
    Mix_Chunk* loaded_effect(const std::string& path)
    {
        if (!m_bOpen)
            return nullptr;
        const auto found = m_Effects.find(path);
        if (found != m_Effects.end())
            return found->second;
        Mix_Chunk* chunk = load_chunk(full_path_for(path));
        if (chunk)
            m_Effects.emplace(path, chunk);
        return chunk;
    }

    // Keeps the track loaded while the same path is asked for again. Without
    // a device only the file's presence is checked.
    bool load_music(const std::string& path)
    {
        const std::string fullPath = full_path_for(path);
        if (!m_bOpen)
            return is_file(fullPath);
        if (m_pMusic && path == m_strMusicPath)
            return true;
        if (m_pMusic)
            Mix_FreeMusic(m_pMusic);
        m_pMusic = Mix_LoadMUS(fullPath.c_str());
        m_strMusicPath = m_pMusic ? path : std::string();
        return m_pMusic != nullptr;
    }

    // Pan -1 is fully left, 0 centred, 1 fully right.
    static void set_channel_pan(int channel, float pan)
    {
        const float clamped = std::clamp(pan, -1.0f, 1.0f);
        const auto left = static_cast<Uint8>(std::lround(kFullPan * std::min(1.0f, 1.0f - clamped)));
        const auto right = static_cast<Uint8>(std::lround(kFullPan * std::min(1.0f, 1.0f + clamped)));
        Mix_SetPanning(channel, left, right);
    }

    const bool m_bOpen;
    std::map<std::string, Mix_Chunk*> m_Effects;
    Mix_Music* m_pMusic = nullptr;
    std::string m_strMusicPath;
    float m_fEffectsVolume = 1.0f;
    float m_fMusicVolume = 1.0f;
    bool m_bMusicPlaying = false;
};

}  // namespace

std::unique_ptr<Audio> make_mixer_audio()
{
    return std::make_unique<MixerAudio>();
}

}  // namespace engine
