/*
 * Shows a panel with achievements, leaderboards, close and one sign button that follows ex_cLogin.
 * init builds both sign buttons at the same spot, and refreshSignBtn then decides which one is
 * seen. A tap on a sign button disables it before the base class handles the tap, and it stays so
 * until refreshSignBtn runs again. The popup reads ex_cLogin but does not change it.
 */
#include "screens/popups/game_center_popup.h"

#include "state/shared_state.h"
#include "ui/layout.h"
#include "ui/panel_parts.h"

namespace {

constexpr engine::Size PANEL_SIZE{660, 650};
constexpr const char* TITLE_IMAGE = "popup/gamecenter/gameservice_title.webp";
constexpr engine::Vec2 TITLE_POSITION{330, 610};
constexpr int TITLE_Z_ORDER = 0;

constexpr const char* ACHIEVEMENTS_IMAGE = "popup/gamecenter/gamecenter_bt_achieve.webp";
constexpr const char* LEADERBOARDS_IMAGE = "popup/gamecenter/gamecenter_bt_leader.webp";
constexpr const char* SIGN_IN_IMAGE = "popup/gamecenter/gamecenter_bt_signin.webp";
constexpr const char* SIGN_OUT_IMAGE = "popup/gamecenter/gamecenter_bt_signout.webp";
constexpr const char* CLOSE_IMAGE = "popup/close.webp";
constexpr engine::Vec2 ACHIEVEMENTS_POSITION{140, 360};
constexpr engine::Vec2 LEADERBOARDS_POSITION{520, 360};
constexpr engine::Vec2 SIGN_POSITION{330, 130};
constexpr engine::Vec2 CLOSE_POSITION{635, 645};

// ex_cLogin when the player is signed in.
constexpr int SIGNED_IN = 1;

}  // namespace

std::unique_ptr<AosGameCenterPopup> AosGameCenterPopup::createPopup()
{
    return build<AosGameCenterPopup>();
}

bool AosGameCenterPopup::init()
{
    if (!initPopup(POPUP_KIND_AOS_GAME_CENTER))
        return false;
    engine::Node& panel = *addNinePatchPanel(PANEL_SIZE, visibleCentre());
    addImage(panel, TITLE_IMAGE, TITLE_POSITION, TITLE_Z_ORDER, ANCHOR_TOP_CENTRE);
    addPopupButton(panel, ACHIEVEMENTS_IMAGE, GAME_CENTER_TAG_ACHIEVEMENTS, ACHIEVEMENTS_POSITION);
    addPopupButton(panel, LEADERBOARDS_IMAGE, GAME_CENTER_TAG_LEADERBOARDS, LEADERBOARDS_POSITION);
    m_pSignInBtn = addPopupButton(panel, SIGN_IN_IMAGE, GAME_CENTER_TAG_SIGN_IN, SIGN_POSITION);
    m_pSignOutBtn = addPopupButton(panel, SIGN_OUT_IMAGE, GAME_CENTER_TAG_SIGN_OUT, SIGN_POSITION);
    addPopupButton(panel, CLOSE_IMAGE, POPUP_TAG_CLOSE, CLOSE_POSITION);
    // Both sign buttons must exist by now, because refreshSignBtn uses both pointers.
    refreshSignBtn();
    return true;
}

void AosGameCenterPopup::cb_popupmenu_touched(engine::Button& button)
{
    // The host takes a while to sign in or out; a second tap must not ask
    // again meanwhile.
    if (button.tag() == GAME_CENTER_TAG_SIGN_IN || button.tag() == GAME_CENTER_TAG_SIGN_OUT)
        button.set_enabled(false);
    BasePopup::cb_popupmenu_touched(button);
}

void AosGameCenterPopup::refreshSignBtn()
{
    // Only the value 1 counts as signed in; with 0 or another value the sign-in button is shown.
    const bool bSignedIn = ex_cLogin == SIGNED_IN;
    m_pSignInBtn->set_visible(!bSignedIn);
    m_pSignOutBtn->set_visible(bSignedIn);
    // Both are enabled, not just the visible one: after a sign-in the button that was tapped is
    // the hidden one, and it must work again when a later sign-out brings it back.
    m_pSignInBtn->set_enabled(true);
    m_pSignOutBtn->set_enabled(true);
}
