/*
 * Opens the online waiting popup from a running main menu and checks it as simulated time passes.
 * One test reads the sprites in the popup's clipping window and compares them with the expected
 * flags at 0.4 second steps. The other follows the cancel button from hidden to shown, then
 * through a match message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/clipping_node.h"
#include "menu_screen_fixture.h"
#include "online/popups/multi_waiting_popup.h"

namespace {

// The online waiting popup as the menu opens it.
class MenuWaitingPopupTest : public menu_test::MenuScreenTest {
protected:
    static constexpr float WINDOW_Y = 640 + 82;

    MultiWaitingPopup& openWaiting()
    {
        startMenu();
        tapScreenButton(MenuScene::TAG_ONLINE);
        // The reference cast throws std::bad_cast if the popup on top is of another type, so a
        // wrong popup ends the test here.
        return dynamic_cast<MultiWaitingPopup&>(*BasePopup::getTopPopup());
    }
    static const engine::ClippingNode& flagWindow(const MultiWaitingPopup& popup)
    {
        for (const auto& child : popup.children()) {
            if (const auto* pWindow = dynamic_cast<const engine::ClippingNode*>(child.get()))
                return *pWindow;
        }
        ADD_FAILURE() << "no flag window";
        return *dynamic_cast<const engine::ClippingNode*>(popup.children().front().get());
    }
    // The cycling flags by tag (their index) and height.
    struct Flag {
        int index;
        float y;
        std::string image;
        // Heights compare exactly, with no tolerance, so flags must be at rest when sampled.
        bool operator==(const Flag&) const = default;
    };
    static std::vector<Flag> flags(const MultiWaitingPopup& popup)
    {
        std::vector<Flag> found;
        for (const auto& child : flagWindow(popup).children()) {
            const auto& sprite = dynamic_cast<const engine::Sprite&>(*child);
            found.push_back({sprite.tag(), sprite.position().y, sprite.image_path()});
        }
        return found;
    }
};

TEST_F(MenuWaitingPopupTest, ShowsThePlayersFlagAgainstAWindowOfCyclingFlags)
{
    std::strcpy(ex_szPlayer1Flag, "kr");
    MultiWaitingPopup& popup = openWaiting();
    bool bPlayerFlag = false;
    for (const auto& panelChild : popup.children()) {
        for (const auto& child : panelChild->children()) {
            const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
            bPlayerFlag = bPlayerFlag || (pSprite && pSprite->image_path() == "flag/kr.webp");
        }
    }
    EXPECT_TRUE(bPlayerFlag);

    // Each flag enters 47 units above the window's centre, at 769, and rests at 722 one step
    // later.
    const float above = WINDOW_Y + 47;
    EXPECT_EQ(flags(popup), (std::vector<Flag>{{0, above, "flag/kr.webp"}}));
    wait(0.4f);
    EXPECT_EQ(flags(popup), (std::vector<Flag>{{0, WINDOW_Y, "flag/kr.webp"}, {1, above, "flag/us.webp"}}));
    wait(0.4f);
    EXPECT_EQ(flags(popup), (std::vector<Flag>{{1, WINDOW_Y, "flag/us.webp"}, {2, above, "flag/gb.webp"}}))
        << "the first flag slid out and went";
    // Sixteen flags later the first comes round again.
    wait(0.4f * 14);
    // The waits add up to 0.4 + 0.4 + 5.6 = 6.4 seconds, or 16 steps, so index 16 wraps to 0.
    // Asserting the size first keeps back() off an empty list.
    ASSERT_EQ(flags(popup).size(), 2u);
    EXPECT_EQ(flags(popup).back(), (Flag{0, above, "flag/kr.webp"}));
}

TEST_F(MenuWaitingPopupTest, ACancelOfferedStaysOffered)
{
    MultiWaitingPopup& popup = openWaiting();
    // The button must exist even while hidden, since tapPopupButton also fails the test when the
    // tag is missing; false here means that nothing claimed the tap.
    EXPECT_FALSE(tapPopupButton(MultiWaitingPopup::CANCEL_TAG)) << "a hidden cancel takes no tap";
    EXPECT_EQ(popupCount(), 1);
    wait(10.1f);
    ASSERT_TRUE(popup.isPopupBtnVisibled());
    queueMessage(MSG_MATCHED);
    wait(0.2f);
    EXPECT_TRUE(popup.isPopupBtnVisibled());
    EXPECT_EQ(m_Online.nDisconnects, 0);
}

}  // namespace
