#pragma once

#include <cstdint>
#include <memory>

#include "ui/base_popup.h"

// Tags of the options popup. Only close, reset and GDPR reach the menu; the
// popup acts on the others itself.
// The sound switches are named after the state their button shows; pressing
// one switches to the other.
constexpr int OPTION_TAG_EFFECT_ON = 3;
constexpr int OPTION_TAG_EFFECT_OFF = 4;
constexpr int OPTION_TAG_MUSIC_ON = 5;
constexpr int OPTION_TAG_MUSIC_OFF = 6;
constexpr int OPTION_TAG_SOCIAL_PAGE = 7;
constexpr int OPTION_TAG_VIDEO_CHANNEL = 8;
constexpr int OPTION_TAG_REVIEW = 9;
constexpr int OPTION_TAG_SUPPORT = 10;
constexpr int OPTION_TAG_SHARE = 11;
constexpr int OPTION_TAG_RULES = 12;
constexpr int OPTION_TAG_RESET_RECORD = 13;
constexpr int OPTION_TAG_GDPR = 14;

// The options (kind 2): the music and effect switches, which are saved the
// moment they are tapped, the links to the maker's pages, help and the
// store, the reset of the online record, the GDPR consent and the version.
class OptionPopup : public BasePopup {
public:
    // Counts the openings in this process, 0–119; an odd count shows the
    // video channel instead of the social page.
    static std::int8_t m_cTurnIdx;

    static std::unique_ptr<OptionPopup> createPopup();

    bool init() override;
    void cb_popupmenu_touched(engine::Button& button) override;

private:
    void addSoundSwitches(engine::Node& panel);
    void addLinkButtons(engine::Node& panel);
    void addVersionLabel(engine::Node& panel);
    static void advanceTurn();
    void switchMusic(bool bOn);
    void switchEffect(bool bOn);

    engine::Button* m_pBgmOnBtn = nullptr;
    engine::Button* m_pBgmOffBtn = nullptr;
    engine::Button* m_pEffectOnBtn = nullptr;
    engine::Button* m_pEffectOffBtn = nullptr;
};

// Whether the GDPR regime applies to this player, so that the options offer
// the consent (the GDPR manager's answer).
bool isGdprRegimeOn();
