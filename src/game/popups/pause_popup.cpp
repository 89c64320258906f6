/*
 * Shows the pause panel and handles its sound switches on the spot. Each switch is a pair of
 * buttons in one place, of which one is visible; a press stores the new state, swaps the pair and
 * starts or stops the sound where needed. The stored settings decide which button shows first.
 * Other buttons are passed on to the base class.
 */
#include "game/popups/pause_popup.h"

#include "bridge/sound_helpers.h"
#include "game/popups/game_popup_tags.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

constexpr engine::Size PANEL_SIZE{600, 500};
constexpr float PANEL_BOTTOM_MARGIN = 50;
constexpr engine::Vec2 MUSIC_SWITCH_POSITION{170, 360};
constexpr engine::Vec2 EFFECT_SWITCH_POSITION{430, 360};
constexpr engine::Vec2 MAIN_POSITION{170, 140};
constexpr engine::Vec2 RETRY_POSITION{430, 140};
constexpr engine::Vec2 CLOSE_POSITION{575, 490};

constexpr const char* MUSIC_ON_IMAGE = "popup/option/option_bt_bgm_on.webp";
constexpr const char* MUSIC_OFF_IMAGE = "popup/option/option_bt_bgm_off.webp";
constexpr const char* EFFECT_ON_IMAGE = "popup/option/option_bt_effect_on.webp";
constexpr const char* EFFECT_OFF_IMAGE = "popup/option/option_bt_effect_off.webp";
constexpr const char* MAIN_IMAGE = "popup/pause/pause_bt_main.webp";
constexpr const char* RETRY_IMAGE = "popup/pause/pause_bt_retry.webp";
constexpr const char* CLOSE_IMAGE = "popup/close.webp";

}  // namespace

std::unique_ptr<PausePopup> PausePopup::createPopup()
{
    return build<PausePopup>();
}

bool PausePopup::init()
{
    if (!initPopup(POPUP_KIND_PAUSE))
        return false;
    const engine::Vec2 panelPosition{visibleCentre().x, m_VisibleOrigin.y + PANEL_BOTTOM_MARGIN};
    engine::Node& panel = *addNinePatchPanel(PANEL_SIZE, panelPosition, ANCHOR_BOTTOM_CENTRE);
    // Both buttons of a pair are created at the same position and kept, so a switch only changes
    // which one is visible.
    m_pBgmOnBtn = addPopupButton(panel, MUSIC_ON_IMAGE, POPUP_TAG_MUSIC_ON_BTN, MUSIC_SWITCH_POSITION);
    m_pBgmOffBtn = addPopupButton(panel, MUSIC_OFF_IMAGE, POPUP_TAG_MUSIC_OFF_BTN, MUSIC_SWITCH_POSITION);
    m_pEffectOnBtn = addPopupButton(panel, EFFECT_ON_IMAGE, POPUP_TAG_EFFECT_ON_BTN, EFFECT_SWITCH_POSITION);
    m_pEffectOffBtn = addPopupButton(panel, EFFECT_OFF_IMAGE, POPUP_TAG_EFFECT_OFF_BTN, EFFECT_SWITCH_POSITION);
    addPopupButton(panel, MAIN_IMAGE, POPUP_TAG_MAIN, MAIN_POSITION);
    addPopupButton(panel, RETRY_IMAGE, POPUP_TAG_RETRY, RETRY_POSITION);
    addPopupButton(panel, CLOSE_IMAGE, POPUP_TAG_CLOSE, CLOSE_POSITION);
    // Needed before the popup is used: until then neither button of a pair has been hidden here.
    showMusicSwitch(isMusicOn());
    showEffectSwitch(isEffectOn());
    return true;
}

// The tag names the state the button shows, so a press on an "on" button stores off, and the other
// way round.
void PausePopup::cb_popupmenu_touched(engine::Button& button)
{
    switch (button.tag()) {
    case POPUP_TAG_EFFECT_ON_BTN:
        saveSoundSwitch(INFO_EFFECT_BYTE, false);
        showEffectSwitch(false);
        return;
    case POPUP_TAG_EFFECT_OFF_BTN:
        saveSoundSwitch(INFO_EFFECT_BYTE, true);
        showEffectSwitch(true);
        // Comes after the switch is stored, as an audible sign that effects are on again.
        // Switching them off plays nothing here.
        playEffect(CLICK_SOUND);
        return;
    case POPUP_TAG_MUSIC_ON_BTN:
        saveSoundSwitch(INFO_MUSIC_BYTE, false);
        showMusicSwitch(false);
        stopBackgroundMusic();
        return;
    case POPUP_TAG_MUSIC_OFF_BTN:
        saveSoundSwitch(INFO_MUSIC_BYTE, true);
        showMusicSwitch(true);
        playBackgroundMusic(GAME_MUSIC);
        return;
    default:
        BasePopup::cb_popupmenu_touched(button);
    }
}

// infoByte must be a valid index into ex_cInfo, as it is not checked. The settings are written at
// once, not when the popup closes.
void PausePopup::saveSoundSwitch(int infoByte, bool bOn)
{
    ex_cInfo[infoByte] = bOn ? 1 : 0;
    infoWrite();
}

void PausePopup::showMusicSwitch(bool bOn)
{
    m_pBgmOnBtn->set_visible(bOn);
    m_pBgmOffBtn->set_visible(!bOn);
}

void PausePopup::showEffectSwitch(bool bOn)
{
    m_pEffectOnBtn->set_visible(bOn);
    m_pEffectOffBtn->set_visible(!bOn);
}
