/*
 * Checks the yes/no question popups and the game center popup through the taps they report to the
 * owner screen. A table describes each question popup, and one loop opens it, compares its message
 * and button places and taps its buttons. The game center tests set ex_cLogin before opening,
 * since it decides which sign button shows, and later change it and call refreshSignBtn to play
 * the host's answer. The recording listener closes nothing, so a popup stays open until
 * closeTop().
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu_popup_fixture.h"
#include "screens/popups/game_center_popup.h"
#include "screens/popups/question_popups.h"
#include "state/shared_state.h"
#include "state/tables.h"

namespace {

// A button anchored at its bottom centre is tapped a little above that point.
constexpr float ABOVE_BOTTOM = 10;

// Only panelOrigin is in design coordinates; the message and button positions count from the
// panel's corner and are added to it. The message position is the label's centre, a button
// position its anchor point.
struct QuestionCase {
    const char* szName;
    std::function<std::unique_ptr<BasePopup>()> fnCreate;
    std::int8_t kind;
    engine::Vec2 panelOrigin;
    const char* szMessage;
    engine::Vec2 messagePosition;
    std::vector<std::pair<int, engine::Vec2>> buttons;
};

// An origin x of 40 leaves 640 for a panel centred on the 720 wide design area, so the message at
// x 320 sits on its middle line. The texts are the English ones, and the test using them relies on
// the language it finds set.
std::vector<QuestionCase> questionCases()
{
    const std::pair<int, engine::Vec2> yes{POPUP_TAG_YES, {470, 40}};
    const std::pair<int, engine::Vec2> no{POPUP_TAG_CLOSE, {170, 40}};
    // The exit panel stands 50 above the bottom; the other two are centred.
    return {
        {"exit", [] { return ExitPopup::createPopup(); }, POPUP_KIND_EXIT, {40, 50},
         "Are you sure you want\nto close the game?", {320, 430}, {yes, no, {POPUP_TAG_EXIT_MORE, {320, 200}}}},
        {"review", [] { return ReviewPopup::createPopup(); }, POPUP_KIND_REVIEW, {40, 390},
         "Did you enjoy the game?\nPlease review if you liked the game.", {320, 340}, {yes, no}},
        {"reset record", [] { return RecordInitPopup::createPopup(); }, POPUP_KIND_RECORD_INIT, {40, 390},
         "Reset online match history?", {320, 340}, {yes, no}},
    };
}

using QuestionPopupTest = MenuPopupTest;

// One opening serves all buttons, because a reported tap does not close the popup. For the exit
// popup's yes button the anchor must lie at (40 + 470, 50 + 40) = (510, 90), and the tap lands at
// (510, 100).
TEST_F(QuestionPopupTest, MessageAndButtonsWhereTheMenuExpectsThem)
{
    for (const QuestionCase& c : questionCases()) {
        SCOPED_TRACE(c.szName);
        BasePopup* pPopup = open(c.fnCreate());
        ASSERT_NE(pPopup, nullptr);
        EXPECT_EQ(pPopup->getPopupType(), c.kind);
        ASSERT_NE(pPopup->getMsgLabel(), nullptr);
        EXPECT_EQ(pPopup->getMsgLabel()->string(), c.szMessage);
        EXPECT_EQ(centreOf(*pPopup->getMsgLabel()), c.panelOrigin + c.messagePosition);
        // Taps of the previous case are still in the list, as closing a popup does not empty it.
        m_vOwnerTaps.clear();

        std::vector<OwnerTap> expected;
        for (const auto& [tag, position] : c.buttons) {
            const engine::Button* pButton = buttonWithTag(*pPopup, tag);
            ASSERT_NE(pButton, nullptr) << "tag " << tag;
            EXPECT_EQ(anchorOnScreen(*pButton), c.panelOrigin + position) << "tag " << tag;
            tap(c.panelOrigin + position + engine::Vec2{0, ABOVE_BOTTOM});
            expected.push_back({tag, c.kind});
        }
        EXPECT_EQ(m_vOwnerTaps, expected);
        // The popup only reports the answer; acting on it is left to the owner, so no host call
        // may appear.
        EXPECT_TRUE(host().calls().empty());
        closeTop();
    }
}

// The table holds MESSAGE_COUNT texts for each language, one row after another. Language 2 must
// give entry 2 * MESSAGE_COUNT + 3, while 16 and -1 both fall back to row 1.
TEST_F(QuestionPopupTest, MessageFollowsTheLanguage)
{
    constexpr int EXIT_MESSAGE = 3;
    // Outside 0–15 the messages are English.
    const struct {
        std::int8_t language;
        int row;
    } cases[] = {{0, 0}, {2, 2}, {15, 15}, {16, 1}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        ex_cLanguage = c.language;
        auto pExit = ExitPopup::createPopup();
        ASSERT_NE(pExit, nullptr);
        EXPECT_EQ(pExit->getMsgLabel()->string(), ex_cLangDesc[c.row * MESSAGE_COUNT + EXIT_MESSAGE]);
    }
}

class GameCenterPopupTest : public MenuPopupTest {
protected:
    // The 660 x 650 panel is centred on the design area.
    static constexpr engine::Vec2 PANEL_ORIGIN{30, 315};
    // Sign-in and sign-out share this place, (360, 445) in design coordinates, so one point
    // reaches whichever is visible.
    static constexpr engine::Vec2 SIGN_PLACE{30 + 330, 315 + 130};

    AosGameCenterPopup* openGameCenter() { return open(AosGameCenterPopup::createPopup()); }

    // A missing, hidden or disabled button gives false alike.
    static bool isShownAndEnabled(const AosGameCenterPopup& popup, int tag)
    {
        const engine::Button* pButton = buttonWithTag(popup, tag);
        return pButton && pButton->is_visible_in_tree() && pButton->is_enabled();
    }
};

TEST_F(GameCenterPopupTest, SignButtonFollowsTheSignInState)
{
    struct Case {
        std::int8_t login;
        bool bSignedIn;
    };
    // Only 1 means signed in.
    const Case cases[] = {{1, true}, {0, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.login));
        ex_cLogin = c.login;
        AosGameCenterPopup* pPopup = openGameCenter();
        ASSERT_NE(pPopup, nullptr);
        EXPECT_EQ(isShownAndEnabled(*pPopup, GAME_CENTER_TAG_SIGN_OUT), c.bSignedIn);
        EXPECT_EQ(isShownAndEnabled(*pPopup, GAME_CENTER_TAG_SIGN_IN), !c.bSignedIn);
        closeTop();
    }
}

// The leaderboards button is tapped twice and must report twice, so it stays enabled after a tap.
// The sign button is tapped once, because it goes dead until the host answers.
TEST_F(GameCenterPopupTest, EveryButtonReachesTheMenu)
{
    ex_cLogin = 0;
    AosGameCenterPopup* pPopup = openGameCenter();
    ASSERT_NE(pPopup, nullptr);

    tap(PANEL_ORIGIN + engine::Vec2{140, 360});
    tap(PANEL_ORIGIN + engine::Vec2{520, 360});
    tap(PANEL_ORIGIN + engine::Vec2{520, 360});
    tap(SIGN_PLACE);
    tap(PANEL_ORIGIN + engine::Vec2{635, 645});

    const std::vector<OwnerTap> expected = {
        {GAME_CENTER_TAG_ACHIEVEMENTS, POPUP_KIND_AOS_GAME_CENTER},
        {GAME_CENTER_TAG_LEADERBOARDS, POPUP_KIND_AOS_GAME_CENTER},
        {GAME_CENTER_TAG_LEADERBOARDS, POPUP_KIND_AOS_GAME_CENTER},
        {GAME_CENTER_TAG_SIGN_IN, POPUP_KIND_AOS_GAME_CENTER},
        {POPUP_TAG_CLOSE, POPUP_KIND_AOS_GAME_CENTER},
    };
    EXPECT_EQ(m_vOwnerTaps, expected);
}

// In the "sign in" case two taps give a single report, because the first one disables the button.
// Once ex_cLogin is 1 and the popup is refreshed, sign-out shows at the same place and its tap is
// reported. A refused sign-in must bring the same button back to life, so the player can try
// again.
TEST_F(GameCenterPopupTest, SignButtonWaitsForTheHostsAnswer)
{
    struct Case {
        const char* szName;
        std::int8_t loginBefore;
        int tagBefore;
        std::int8_t loginAfter;
        int tagAfter;
    };
    const Case cases[] = {
        {"sign in", 0, GAME_CENTER_TAG_SIGN_IN, 1, GAME_CENTER_TAG_SIGN_OUT},
        {"sign out", 1, GAME_CENTER_TAG_SIGN_OUT, 0, GAME_CENTER_TAG_SIGN_IN},
        {"sign-in refused", 0, GAME_CENTER_TAG_SIGN_IN, 0, GAME_CENTER_TAG_SIGN_IN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ex_cLogin = c.loginBefore;
        AosGameCenterPopup* pPopup = openGameCenter();
        ASSERT_NE(pPopup, nullptr);
        m_vOwnerTaps.clear();

        tap(SIGN_PLACE);
        tap(SIGN_PLACE);
        EXPECT_EQ(m_vOwnerTaps, (std::vector<OwnerTap>{{c.tagBefore, POPUP_KIND_AOS_GAME_CENTER}}));
        EXPECT_FALSE(buttonWithTag(*pPopup, c.tagBefore)->is_enabled());

        // This stands for the host's answer. The popup changes its buttons on refreshSignBtn(), so
        // the global has to be set before the call.
        ex_cLogin = c.loginAfter;
        pPopup->refreshSignBtn();
        EXPECT_TRUE(isShownAndEnabled(*pPopup, c.tagAfter));
        // Both are enabled again, the hidden one too; otherwise a later change of state could show
        // a button that ignores taps.
        EXPECT_TRUE(buttonWithTag(*pPopup, GAME_CENTER_TAG_SIGN_IN)->is_enabled());
        EXPECT_TRUE(buttonWithTag(*pPopup, GAME_CENTER_TAG_SIGN_OUT)->is_enabled());
        tap(SIGN_PLACE);
        EXPECT_EQ(m_vOwnerTaps.back(), (OwnerTap{c.tagAfter, POPUP_KIND_AOS_GAME_CENTER}));
        closeTop();
    }
}

}  // namespace
