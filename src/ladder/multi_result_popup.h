#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/button.h"
#include "engine/render/sprite.h"
#include "ui/base_popup.h"

// The end of an online game (kind 17): won, lost or drawn, the player's
// place on the class ladder after the result was booked, a two-stage
// animation after a promotion, and save / rematch / close. A red bar counts
// down 10 s, paused while another popup lies above; then the popup gives up
// through its time-out callback. It changes no shared state: the game screen
// acts on its buttons.
class MultiResultPopup : public BasePopup {
public:
    // The buttons besides POPUP_TAG_CLOSE.
    static constexpr int REMATCH_TAG = 94;
    static constexpr int SAVE_TAG = 95;
    static constexpr float COUNTDOWN_SECONDS = 10;
    // No record slot is free.
    static constexpr std::uint8_t NO_GIBO_SLOT = 255;

    // Set when the promotion's first stage has played.
    static bool m_bUpgrade1AniDone;

    static std::unique_ptr<MultiResultPopup> createPopup();

    bool init() override;
    // Builds the content for result `code` (as m_cResult) after `bPromoted`.
    void setResult(std::function<void()> onTimeOut, int code, bool bPromoted);
    // The opponent is gone or the connection failed: no rematch.
    void setExceptionProc();
    void cb_popupmenu_touched(engine::Button& button) override;

    // The first free record slot (0–49), NO_GIBO_SLOT when none is.
    std::uint8_t giboSlot() const { return m_cGiboSlot; }
    engine::Button* saveButton() const { return m_pSaveBtn; }
    engine::Button* rematchButton() const { return m_pRematchBtn; }

private:
    void addClassBlock();
    void addClassSides(float middleX, float middleY);
    void addButtons();
    void findGiboSlot();
    // A promotion animation stage at the emblem, which removes itself.
    void playUpgrade(const char* animation, std::function<void()> onDone = {});
    void update(float dt);
    void stopCountdown();

    engine::Sprite* m_pPanel = nullptr;
    engine::Size m_PanelSize;
    engine::Button* m_pSaveBtn = nullptr;
    engine::Button* m_pRematchBtn = nullptr;
    std::uint8_t m_cGiboSlot = NO_GIBO_SLOT;
    std::function<void()> m_fnTimeOut;
    engine::Sprite* m_pTimeBar = nullptr;
    float m_fElapsed = 0;
    engine::TimerId m_UpdateTimer = 0;
    int m_nClass = 0;
};
