#pragma once

#include "engine/core/director.h"
#include "ui/screen_flow.h"

// The application object the engine drives: start-up, going to the
// background and coming back. It carries no state of its own. The
// application loop owns it for one run, between installing the services and
// removing them.
class AppDelegate final : public engine::Application {
public:
    static constexpr const char* VIEW_TITLE = "Tidemark";
    static constexpr engine::Size DESIGN_SIZE{720, 1280};

    // Hands the host's cross-promotion reports to the catalogue.
    AppDelegate();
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
    // The agreement, then the GDPR consent when due; otherwise the logo.
    static ScreenId firstScreen();
    static void loadSavedGameState();
};
