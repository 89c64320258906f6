#pragma once

#include <memory>

namespace engine {
class Sprite;
}

// Sound and flag helpers every screen shares. Main thread only.

// The game's sounds: sixteen effects (there is no number 11) and two tracks.
constexpr const char* CLICK_SOUND = "snd/01_click.ogg";
constexpr const char* POPUP_OPEN_SOUND = "snd/02_popUp.ogg";
constexpr const char* CHECK_SOUND = "snd/03_check.ogg";
constexpr const char* CHECKMATE_SOUND = "snd/04_checkmate.ogg";
constexpr const char* STALEMATE_SOUND = "snd/05_stalemate.ogg";
constexpr const char* CASTLING_SOUND = "snd/06_castling.ogg";
constexpr const char* EN_PASSANT_SOUND = "snd/07_enpassant.ogg";
constexpr const char* PROMOTION_SOUND = "snd/08_promotion.ogg";
constexpr const char* OVER_TIME_SOUND = "snd/09_overTime.ogg";
constexpr const char* SELECT_SOUND = "snd/10_select.ogg";
constexpr const char* MOVED_SOUND = "snd/12_moved.ogg";
constexpr const char* CAPTURE_SOUND = "snd/13_addPiece.ogg";
constexpr const char* RESULT_SOUND = "snd/14_resultPopUp.ogg";
constexpr const char* UP_GRADE_SOUND = "snd/15_upGrade.ogg";
constexpr const char* DOWN_GRADE_SOUND = "snd/16_downGrade.ogg";
constexpr const char* TIMER_SOUND = "snd/17_timer.ogg";
constexpr const char* MENU_MUSIC = "snd/18_main_bgm.ogg";
constexpr const char* GAME_MUSIC = "snd/19_play_bgm.ogg";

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
