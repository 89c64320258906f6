#pragma once

#include <array>

#include "bridge/application_hook.h"
#include "engine/core/director.h"

// The application object the engine drives: start-up, going to the
// background and coming back. It carries no state of its own.
class AppDelegate final : public engine::Application, public HostedApplication {
public:
    static constexpr const char* VIEW_TITLE = "Tidemark";
    static constexpr engine::Size DESIGN_SIZE{720, 1280};
    // Preloaded at start-up in this order and unloaded before the end; there
    // is no effect number 11.
    static constexpr std::array<const char*, 16> EFFECT_FILES = {
        "snd/01_click.ogg",     "snd/02_popUp.ogg",     "snd/03_check.ogg",        "snd/04_checkmate.ogg",
        "snd/05_stalemate.ogg", "snd/06_castling.ogg",  "snd/07_enpassant.ogg",    "snd/08_promotion.ogg",
        "snd/09_overTime.ogg",  "snd/10_select.ogg",    "snd/12_moved.ogg",        "snd/13_addPiece.ogg",
        "snd/14_resultPopUp.ogg", "snd/15_upGrade.ogg", "snd/16_downGrade.ogg",    "snd/17_timer.ogg",
    };

    AppDelegate() = default;
    // Stops the sound engine.
    ~AppDelegate() override;

    // Prepares the view, the sounds and the saved state and runs the first
    // screen. Always succeeds.
    bool on_launched() override;
    // Ends an online game first, then stops the frame loop and pauses sound.
    void on_background() override;
    // Flags the return for the game screen, restarts frames and sound.
    void on_foreground() override;

private:
    static void prepareView(engine::Director& director);
    // How each screen of the game is made, for the screens that lead to it.
    static void registerScreens();
    static void preloadEffects();
    static void loadSavedGameState();
};
