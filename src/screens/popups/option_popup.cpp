/*
 * Builds the options panel and handles its sound and link buttons itself. A sound switch changes a
 * byte in ex_cInfo, saves it at once and swaps the two buttons that share a place; a link button
 * is looked up in HOST_LINKS and calls the host. A tag found in neither group goes on to
 * BasePopup, which is how close, reset and GDPR leave the popup. The static m_cTurnIdx outlives
 * each popup and makes successive openings alternate between the two pages offered at the upper
 * right of the grid.
 */
#include "screens/popups/option_popup.h"

#include <cstring>
#include <string>

#include "bridge/host_calls.h"
#include "bridge/sound_helpers.h"
#include "consent/gdpr_manager.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/layout.h"
#include "ui/panel_parts.h"

namespace {

constexpr engine::Size PANEL_SIZE{660, 830};
constexpr const char* TITLE_IMAGE = "popup/option/option_title.webp";
constexpr engine::Vec2 TITLE_POSITION{330, 790};
constexpr int TITLE_Z_ORDER = 0;

// The button grid: three columns, three rows.
constexpr float LEFT_COLUMN = 130;
constexpr float MIDDLE_COLUMN = 330;
constexpr float RIGHT_COLUMN = 530;
constexpr float TOP_ROW = 570;
constexpr float MIDDLE_ROW = 370;
constexpr float BOTTOM_ROW = 170;

constexpr const char* MUSIC_ON_IMAGE = "popup/option/option_bt_bgm_on.webp";
constexpr const char* MUSIC_OFF_IMAGE = "popup/option/option_bt_bgm_off.webp";
constexpr const char* EFFECT_ON_IMAGE = "popup/option/option_bt_effect_on.webp";
constexpr const char* EFFECT_OFF_IMAGE = "popup/option/option_bt_effect_off.webp";
constexpr engine::Vec2 MUSIC_POSITION{LEFT_COLUMN, TOP_ROW};
constexpr engine::Vec2 EFFECT_POSITION{MIDDLE_COLUMN, TOP_ROW};

struct GridButton {
    int tag;
    const char* szImage;
    engine::Vec2 position;
};
constexpr GridButton SOCIAL_PAGE_BUTTON{OPTION_TAG_SOCIAL_PAGE, "popup/option/option_bt_face.webp",
                                        {RIGHT_COLUMN, TOP_ROW}};
constexpr GridButton VIDEO_CHANNEL_BUTTON{OPTION_TAG_VIDEO_CHANNEL, "popup/option/option_bt_youtube.webp",
                                          {RIGHT_COLUMN, TOP_ROW}};
// These are shown at each opening. Close is not part of the grid; it sits at the panel's upper
// right corner.
constexpr GridButton FIXED_BUTTONS[] = {
    {OPTION_TAG_REVIEW, "popup/option/option_bt_review.webp", {LEFT_COLUMN, MIDDLE_ROW}},
    {OPTION_TAG_SUPPORT, "popup/option/option_bt_as.webp", {MIDDLE_COLUMN, MIDDLE_ROW}},
    {OPTION_TAG_SHARE, "popup/option/option_bt_share.webp", {RIGHT_COLUMN, MIDDLE_ROW}},
    {OPTION_TAG_RULES, "popup/option/option_bt_help.webp", {LEFT_COLUMN, BOTTOM_ROW}},
    {OPTION_TAG_RESET_RECORD, "popup/option/option_bt_reset.webp", {MIDDLE_COLUMN, BOTTOM_ROW}},
    {POPUP_TAG_CLOSE, "popup/close.webp", {635, 825}},
};
constexpr GridButton GDPR_BUTTON{OPTION_TAG_GDPR, "popup/option/option_bt_gdpr.webp", {RIGHT_COLUMN, BOTTOM_ROW}};

// The counter runs 0 to this and starts again.
constexpr int LAST_TURN = 119;

constexpr const char* VERSION_FONT = "fonts/arial.ttf";
constexpr float VERSION_FONT_SIZE = 24;
constexpr engine::Vec2 VERSION_POSITION{330, 25};
constexpr int VERSION_Z_ORDER = 1;

constexpr const char* OWN_STORE_PAGE = "com.quenlab.tidemark";
// A review counter at this value stops the review prompts for good.
constexpr int REVIEW_DONE = 10;

void openStorePage()
{
    // A counter of 3, say, becomes 10 and is saved before the host is called. A value of 10 or
    // more is left as it is and nothing is written.
    if (ex_cInfo[INFO_REVIEW_BYTE] < REVIEW_DONE) {
        ex_cInfo[INFO_REVIEW_BYTE] = REVIEW_DONE;
        infoWrite();
    }
    doGameCall(OWN_STORE_PAGE);
}

// The buttons that only call the host; each clicks after its call.
struct HostLink {
    int tag;
    void (*fnCall)();
};
// A tag listed here is handled in the popup and does not reach BasePopup. A new link button needs
// an entry here as well as a GridButton; without it the tap would go to the base class.
constexpr HostLink HOST_LINKS[] = {
    {OPTION_TAG_SOCIAL_PAGE, doFacebookQuenlab}, {OPTION_TAG_VIDEO_CHANNEL, doYoutubeQuenlab},
    {OPTION_TAG_REVIEW, openStorePage},          {OPTION_TAG_SUPPORT, doHelp},
    {OPTION_TAG_SHARE, doEtcLink},               {OPTION_TAG_RULES, doWikipedia},
};

const HostLink* findHostLink(int tag)
{
    for (const HostLink& link : HOST_LINKS) {
        if (link.tag == tag)
            return &link;
    }
    return nullptr;
}

// Stores the switch as 1 or 0 and writes the info right away, so nothing has to be saved when the
// popup closes.
void saveSoundSwitch(int infoByte, bool bOn)
{
    ex_cInfo[infoByte] = bOn ? 1 : 0;
    infoWrite();
}

// The host's version text may fill its buffer without a terminator.
std::string versionText()
{
    // strnlen stops at the buffer's size, so a full buffer gives all its characters, and one that
    // begins with a zero gives an empty string.
    return std::string(ex_szVername, strnlen(ex_szVername, sizeof ex_szVername));
}

}  // namespace

// Starts at 0 in each process, so the first opening shows the social page unless the count is set
// before it.
std::int8_t OptionPopup::m_cTurnIdx = 0;

bool isGdprRegimeOn()
{
    return GdprManager::getInstance()->is_gdpr_on();
}

std::unique_ptr<OptionPopup> OptionPopup::createPopup()
{
    return build<OptionPopup>();
}

bool OptionPopup::init()
{
    if (!initPopup(POPUP_KIND_OPTION))
        return false;
    engine::Node& panel = *addNinePatchPanel(PANEL_SIZE, visibleCentre());
    addImage(panel, TITLE_IMAGE, TITLE_POSITION, TITLE_Z_ORDER, ANCHOR_TOP_CENTRE);
    addSoundSwitches(panel);
    addLinkButtons(panel);
    addVersionLabel(panel);
    // Comes after addLinkButtons has used the present count; advancing earlier would make the
    // first opening show the video channel. When initPopup fails the count is not advanced.
    advanceTurn();
    return true;
}

void OptionPopup::cb_popupmenu_touched(engine::Button& button)
{
    switch (button.tag()) {
    case OPTION_TAG_EFFECT_ON:
        switchEffect(false);
        return;
    case OPTION_TAG_EFFECT_OFF:
        // The tag names the state shown, so a tap on EFFECT_OFF turns the effects on. The click
        // follows the switch; turning the effects off plays none.
        switchEffect(true);
        playEffect(CLICK_SOUND);
        return;
    case OPTION_TAG_MUSIC_ON:
        switchMusic(false);
        stopBackgroundMusic();
        return;
    case OPTION_TAG_MUSIC_OFF:
        switchMusic(true);
        playBackgroundMusic(MENU_MUSIC);
        return;
    default:
        break;
    }
    if (const HostLink* pLink = findHostLink(button.tag())) {
        pLink->fnCall();
        playEffect(CLICK_SOUND);
        return;
    }
    BasePopup::cb_popupmenu_touched(button);
}

void OptionPopup::addSoundSwitches(engine::Node& panel)
{
    // Both buttons of a pair are built at one position and visibility picks one of them, so a
    // later tap only has to swap the two.
    m_pBgmOnBtn = addPopupButton(panel, MUSIC_ON_IMAGE, OPTION_TAG_MUSIC_ON, MUSIC_POSITION);
    m_pBgmOffBtn = addPopupButton(panel, MUSIC_OFF_IMAGE, OPTION_TAG_MUSIC_OFF, MUSIC_POSITION);
    m_pEffectOnBtn = addPopupButton(panel, EFFECT_ON_IMAGE, OPTION_TAG_EFFECT_ON, EFFECT_POSITION);
    m_pEffectOffBtn = addPopupButton(panel, EFFECT_OFF_IMAGE, OPTION_TAG_EFFECT_OFF, EFFECT_POSITION);
    m_pBgmOnBtn->set_visible(isMusicOn());
    m_pBgmOffBtn->set_visible(!isMusicOn());
    m_pEffectOnBtn->set_visible(isEffectOn());
    m_pEffectOffBtn->set_visible(!isEffectOn());
}

void OptionPopup::addLinkButtons(engine::Node& panel)
{
    // The test is for not 0 rather than for 1, because the remainder of a negative odd count is
    // -1.
    const bool bOddTurn = m_cTurnIdx % 2 != 0;
    const GridButton& turnButton = bOddTurn ? VIDEO_CHANNEL_BUTTON : SOCIAL_PAGE_BUTTON;
    addPopupButton(panel, turnButton.szImage, turnButton.tag, turnButton.position);
    for (const GridButton& button : FIXED_BUTTONS)
        addPopupButton(panel, button.szImage, button.tag, button.position);
    // When the regime is off, the lower right place of the grid stays empty.
    if (isGdprRegimeOn())
        addPopupButton(panel, GDPR_BUTTON.szImage, GDPR_BUTTON.tag, GDPR_BUTTON.position);
}

void OptionPopup::addVersionLabel(engine::Node& panel)
{
    const std::string version = versionText();
    // Without this check an empty version would leave a bare "Ver " on the panel.
    if (version.empty())
        return;
    addPanelText(panel, "Ver " + version, VERSION_FONT, VERSION_FONT_SIZE, VERSION_POSITION, ANCHOR_BOTTOM_LEFT,
                 VERSION_Z_ORDER);
}

void OptionPopup::advanceTurn()
{
    // Anything outside 0–119, also a negative value set from outside, starts
    // the count again.
    const int next = m_cTurnIdx + 1;
    // 119 gives 120 and wraps to 0; -5 gives -4 and also becomes 0. As 119 is odd and 0 is even,
    // the two pages keep alternating across the wrap. The sum is an int, so even 127 + 1 is tested
    // as 128 before it is narrowed.
    m_cTurnIdx = static_cast<std::int8_t>(next < 0 || next > LAST_TURN ? 0 : next);
}

// Saves the setting and swaps the buttons; starting or stopping the music is left to the caller.
void OptionPopup::switchMusic(bool bOn)
{
    saveSoundSwitch(INFO_MUSIC_BYTE, bOn);
    m_pBgmOnBtn->set_visible(bOn);
    m_pBgmOffBtn->set_visible(!bOn);
}

void OptionPopup::switchEffect(bool bOn)
{
    saveSoundSwitch(INFO_EFFECT_BYTE, bOn);
    m_pEffectOnBtn->set_visible(bOn);
    m_pEffectOffBtn->set_visible(!bOn);
}
