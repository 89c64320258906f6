#pragma once

#include <memory>

#include "ui/base_popup.h"

// The game's pause popup (kind 11): the music and effect switches, which it
// handles itself, and main, retry and close, which go to the game screen.
class PausePopup : public BasePopup {
public:
    static std::unique_ptr<PausePopup> createPopup();

    bool init() override;
    void cb_popupmenu_touched(engine::Button& button) override;

private:
    // Stores the switch in byte `infoByte` of ex_cInfo and saves the settings.
    static void saveSoundSwitch(int infoByte, bool bOn);
    void showMusicSwitch(bool bOn);
    void showEffectSwitch(bool bOn);

    engine::Button* m_pBgmOnBtn = nullptr;
    engine::Button* m_pBgmOffBtn = nullptr;
    engine::Button* m_pEffectOnBtn = nullptr;
    engine::Button* m_pEffectOffBtn = nullptr;
};
