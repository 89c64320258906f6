/*
 * Checks the player's sound switches before handing music or effects to the engine's audio
 * service, and turns a country code into a flag sprite. The volume is set just before each sound
 * starts, so playing needs no earlier set-up call. Preloading and releasing walk the same table. A
 * flag code is checked, lower-cased and looked up in that order, and a failure gives the no-flag
 * image.
 */
#include "bridge/sound_helpers.h"

#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace {

constexpr float SOUND_VOLUME = 0.5f;
constexpr float NORMAL_PITCH = 1.0f;
constexpr float CENTRE_PAN = 0.0f;
constexpr float FULL_GAIN = 1.0f;
constexpr const char* NO_FLAG_IMAGE = "flag/none.webp";

constexpr const char* EFFECTS[] = {
    CLICK_SOUND,     POPUP_OPEN_SOUND, CHECK_SOUND,   CHECKMATE_SOUND, STALEMATE_SOUND, CASTLING_SOUND,
    EN_PASSANT_SOUND, PROMOTION_SOUND, OVER_TIME_SOUND, SELECT_SOUND,  MOVED_SOUND,     CAPTURE_SOUND,
    RESULT_SOUND,    UP_GRADE_SOUND,   DOWN_GRADE_SOUND, TIMER_SOUND,
};

// Country codes come from the host and from the opponent's messages; only
// letters may become part of an asset path.
bool is_country_code(std::string_view code)
{
    // std::all_of answers true for an empty range, so emptiness is tested separately. The cast
    // keeps isalpha from getting a negative char, which is undefined behaviour.
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

}  // namespace

void playBackgroundMusic(const char* path)
{
    engine::Audio& audio = engine::audio();
    // A track that is already playing blocks a new one, so switching tracks takes a
    // stopBackgroundMusic call first.
    if (!path || !isMusicOn() || audio.is_music_playing())
        return;
    audio.set_music_volume(SOUND_VOLUME);
    audio.play_music(path);
}

void stopBackgroundMusic()
{
    engine::Audio& audio = engine::audio();
    if (audio.is_music_playing())
        audio.stop_music();
}

void playEffect(const char* path)
{
    if (!path || !isEffectOn())
        return;
    engine::Audio& audio = engine::audio();
    audio.set_effects_volume(SOUND_VOLUME);
    audio.play_effect(path, NORMAL_PITCH, CENTRE_PAN, FULL_GAIN);
}

void stopEffect()
{
    engine::audio().stop_all_effects();
}

void preloadAllEffect()
{
    for (const char* effect : EFFECTS)
        engine::audio().preload_effect(effect);
}

void releaseAllEffect()
{
    for (const char* effect : EFFECTS)
        engine::audio().unload_effect(effect);
}

std::unique_ptr<engine::Sprite> getNationSprite(const char* code)
{
    // Building a string_view from a null pointer is undefined, so null becomes an empty code,
    // which is_country_code turns down.
    const std::string_view country = code ? std::string_view(code) : std::string_view();
    if (!is_country_code(country))
        return engine::Sprite::create(NO_FLAG_IMAGE);
    // Flag files are named in lower case; hosts report either case.
    std::string lowerCountry(country);
    std::transform(lowerCountry.begin(), lowerCountry.end(), lowerCountry.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::string image = "flag/" + lowerCountry + ".webp";
    // Only a path longer than the name asked for counts as found.
    const bool found = engine::full_path_for(image).size() > image.size();
    return engine::Sprite::create(found ? image : NO_FLAG_IMAGE);
}
