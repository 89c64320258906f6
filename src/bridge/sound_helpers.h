#pragma once

#include <memory>

namespace engine {
class Sprite;
}

// Sound and flag helpers every screen shares. Main thread only.

// Loops the track at volume 0.5, only while music is switched on (ex_cInfo
// byte 1) and no track is playing.
void playBackgroundMusic(const char* path);
// Stops the playing track, which stays loaded.
void stopBackgroundMusic();
// Plays the effect once at volume 0.5, only while effects are switched on
// (ex_cInfo byte 2).
void playEffect(const char* path);
// Stops every playing effect.
void stopEffect();
// Loads and unloads the sixteen effects the game uses, in start-up order.
void preloadAllEffect();
void releaseAllEffect();

// A new sprite showing the flag of country `code` ("flag/<code>.webp"), or
// "flag/none.webp" when the code is empty, is not made of letters, or has no
// image.
std::unique_ptr<engine::Sprite> getNationSprite(const char* code);
