#pragma once

#include <memory>

#include "ui/base_popup.h"

// Tags of the game-services popup; all of them reach the menu.
constexpr int GAME_CENTER_TAG_ACHIEVEMENTS = 17;
constexpr int GAME_CENTER_TAG_LEADERBOARDS = 18;
constexpr int GAME_CENTER_TAG_SIGN_IN = 19;
constexpr int GAME_CENTER_TAG_SIGN_OUT = 20;

// The platform's game services (kind 7): achievements, leaderboards, and
// sign-in or sign-out as ex_cLogin says. A sign button stays disabled from
// its tap until the host reports the new state.
class AosGameCenterPopup : public BasePopup {
public:
    static std::unique_ptr<AosGameCenterPopup> createPopup();

    bool init() override;
    void cb_popupmenu_touched(engine::Button& button) override;
    // Shows the sign button for ex_cLogin again and enables both; the menu
    // calls it when the host reports a sign-in state.
    void refreshSignBtn();

private:
    engine::Button* m_pSignInBtn = nullptr;
    engine::Button* m_pSignOutBtn = nullptr;
};
