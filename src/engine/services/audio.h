#pragma once

#include <memory>
#include <string>
#include <vector>

// Short sound effects and one looping music track. Paths are asset paths
// ("snd/03_check.ogg"), looked up on the asset search path. Used from the
// main thread only.
namespace engine {

class Audio {
public:
    virtual ~Audio() = default;

    // Effects
    virtual void preload_effect(const std::string& path) = 0;
    virtual void unload_effect(const std::string& path) = 0;
    // Volume 0..1 for every effect played from now on.
    virtual void set_effects_volume(float volume) = 0;
    // Plays the effect once. Pitch 1, pan 0 and gain 1 leave it as recorded.
    virtual void play_effect(const std::string& path, float pitch, float pan, float gain) = 0;
    virtual void stop_all_effects() = 0;
    virtual void pause_all_effects() = 0;
    virtual void resume_all_effects() = 0;

    // Music
    // Volume 0..1 of the music track.
    virtual void set_music_volume(float volume) = 0;
    // Replaces the current track with `path`, looped forever.
    virtual void play_music(const std::string& path) = 0;
    // Stops the track; it stays loaded.
    virtual void stop_music() = 0;
    // True while a track is playing, also while it is paused.
    virtual bool is_music_playing() const = 0;
    virtual void pause_music() = 0;
    virtual void resume_music() = 0;
};

// Sound through SDL_mixer. Without a sound device every call is accepted and
// nothing is heard; is_music_playing still follows play and stop.
std::unique_ptr<Audio> make_mixer_audio();

// Remembers every call, for tests.
class RecordingAudio final : public Audio {
public:
    // One call: the method name ("play_effect"), its path if it has one, and
    // its numbers in order (volume, or pitch, pan and gain).
    struct Call {
        std::string method;
        std::string path;
        std::vector<float> numbers;

        bool operator==(const Call&) const = default;
    };

    void preload_effect(const std::string& path) override;
    void unload_effect(const std::string& path) override;
    void set_effects_volume(float volume) override;
    void play_effect(const std::string& path, float pitch, float pan, float gain) override;
    void stop_all_effects() override;
    void pause_all_effects() override;
    void resume_all_effects() override;
    void set_music_volume(float volume) override;
    void play_music(const std::string& path) override;
    void stop_music() override;
    bool is_music_playing() const override;
    void pause_music() override;
    void resume_music() override;

    const std::vector<Call>& calls() const { return m_vCalls; }
    // The paths of the play_effect calls, in order.
    std::vector<std::string> played_effects() const;
    void clear_calls() { m_vCalls.clear(); }

private:
    void record(std::string method, std::string path = {}, std::vector<float> numbers = {});

    std::vector<Call> m_vCalls;
    bool m_bMusicPlaying = false;
};

// The process-wide audio. Until one is installed it is a silent recording.
Audio& audio();
// Installs `device` as the process-wide audio and returns the previous one.
std::unique_ptr<Audio> set_audio(std::unique_ptr<Audio> device);

}  // namespace engine
