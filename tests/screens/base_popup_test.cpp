/*
 * Builds small popups from the shared popup steps and checks how they are laid out, stacked and
 * closed over an owner screen. A popup is created, opened on the owner and put on a shared list
 * with the newest first; opening it disables whatever lay below, and closing it hands input back
 * to the next popup or to the owner. The list holds plain pointers while the scene owns the
 * popups, so several tests check that the two stay in step. Taps go in at screen positions, and
 * their effect is read from the owner's records, the log, the sounds and the host calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/host_calls.h"
#include "engine/render/label.h"
#include "popup_test_support.h"
#include "state/tables.h"

namespace {

using popup_test::OwnerTap;

// A popup built from the shared steps only: a panel in the middle of the
// screen, one button and a message.
class TestPopup : public BasePopup {
public:
    static constexpr engine::Size kPanelSize{400, 300};
    static constexpr int kButtonTag = 7;
    static constexpr engine::Vec2 kButtonOnPanel{200, 100};
    static constexpr engine::Vec2 kMessageOnPanel{200, 220};
    // "Please wait...": narrow enough for this panel at the full size.
    static constexpr int kMessage = 6;
    // The panel's bottom-left corner on the 720 x 1280 screen.
    static constexpr engine::Vec2 kPanelCorner{160, 490};
    // Panel offsets become screen positions by adding the corner: 160 + 200 = 360 and 490 + 100 =
    // 590. The corner itself comes from centring the panel: (720 - 400) / 2 = 160 and (1280 - 300)
    // / 2 = 490.
    static constexpr engine::Vec2 kButtonOnScreen{kPanelCorner.x + kButtonOnPanel.x, kPanelCorner.y + kButtonOnPanel.y};

    // Only stores the kind. The building is left to init(), which can report failure where a
    // constructor could not.
    explicit TestPopup(std::int8_t kind) : m_cKind(kind) {}

    // Hands out a popup only when init() succeeded; a half-built one is destroyed here and the
    // caller gets nullptr.
    static std::unique_ptr<TestPopup> createPopup(std::int8_t kind = POPUP_KIND_EXIT)
    {
        auto popup = std::make_unique<TestPopup>(kind);
        return popup->init() ? std::move(popup) : nullptr;
    }

    bool init() override
    {
        // Has to come first and succeed, because the panel, button and message are added to what
        // it sets up.
        if (!initPopup(m_cKind))
            return false;
        // The button and the message are both placed relative to this panel, so moving the panel
        // would move them along.
        engine::Node& panel = *addNinePatchPanel(kPanelSize, visibleCentre());
        addPopupButton(panel, "popup/close.webp", kButtonTag, kButtonOnPanel);
        addMsgLabel(panel, kMessage, kMessageOnPanel);
        return true;
    }

private:
    std::int8_t m_cKind;
};

// A popup with no buttons at all.
class BarePopup : public BasePopup {
public:
    static std::unique_ptr<BarePopup> createPopup() { return build<BarePopup>(); }
    // Stops after the shared first step, so the popup has no menu and its dimmer is easy to find.
    bool init() override { return initPopup(POPUP_KIND_REVIEW); }
};

class BasePopupTest : public popup_test::PopupScreenTest {};

TEST_F(BasePopupTest, DimmerCoversTheScreenWhateverTheScreenScale)
{
    struct Case {
        const char* name;
        float screenScaleX;
        float screenScaleY;
        float expectedScaleX;
        float expectedScaleY;
    };
    // The expected scale is the unscaled one divided by the screen scale: 22.5 / 0.5 = 45 across
    // and 40 / 2 = 20 down. Zero and negative scales count as 1, which gives 22.5 and 40 again.
    const Case cases[] = {
        {"unscaled", 1, 1, 22.5f, 40},
        {"scaled", 0.5f, 2, 45, 20},
        // A broken scale from start-up must not give an infinite dimmer.
        {"zero and negative", 0, -1, 22.5f, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the popup is created, because the dimmer takes its scale while it is being
        // built.
        ex_fScreenScaleX = c.screenScaleX;
        ex_fScreenScaleY = c.screenScaleY;
        auto popup = BarePopup::createPopup();
        ASSERT_TRUE(popup);
        // The dimmer must be the first child. The cast gives null if some other kind of node is
        // there.
        const auto* pDimmer = dynamic_cast<const engine::Sprite*>(popup->children().front().get());
        ASSERT_TRUE(pDimmer);
        EXPECT_EQ(pDimmer->image_path(), "popup/pop_back.webp");
        EXPECT_EQ(pDimmer->position(), (engine::Vec2{360, 640}));
        EXPECT_EQ(pDimmer->opacity(), 128);
        // The dimmer lies below the button menu, which has z-order 1.
        EXPECT_EQ(pDimmer->z_order(), 0);
        EXPECT_FLOAT_EQ(pDimmer->scale_x(), c.expectedScaleX);
        EXPECT_FLOAT_EQ(pDimmer->scale_y(), c.expectedScaleY);
    }
}

TEST_F(BasePopupTest, ButtonAndMessageSitOnThePanel)
{
    TestPopup* pPopup = openOnOwner(TestPopup::createPopup());
    ASSERT_TRUE(pPopup);
    engine::Button* pButton = buttonWithTag(*pPopup, TestPopup::kButtonTag);
    ASSERT_TRUE(pButton);
    // The button is placed by panel coordinates but hangs under the popup's menu, so switching
    // that one menu turns the popup's buttons on or off.
    EXPECT_EQ(pButton->parent(), pPopup->getMenu());
    EXPECT_EQ(pPopup->getMenu()->z_order(), 1);

    // The tap uses the computed screen position, so it lands only if the panel offset was
    // converted correctly on the way to the menu.
    EXPECT_TRUE(tap(TestPopup::kButtonOnScreen));
    EXPECT_EQ(m_vOwnerTaps, (std::vector<OwnerTap>{{TestPopup::kButtonTag, POPUP_KIND_EXIT}}));

    const engine::Label* pLabel = pPopup->getMsgLabel();
    ASSERT_TRUE(pLabel);
    EXPECT_EQ(pLabel->string(), langDesc(TestPopup::kMessage));
    EXPECT_EQ(pLabel->color(), engine::colors::kBlack);
    // Compared as a centre on the screen, which should be 160 + 200 = 360 across and 490 + 220 =
    // 710 up.
    const engine::Vec2 labelCentre = centreOf(*pLabel);
    EXPECT_FLOAT_EQ(labelCentre.x, TestPopup::kPanelCorner.x + TestPopup::kMessageOnPanel.x);
    EXPECT_FLOAT_EQ(labelCentre.y, TestPopup::kPanelCorner.y + TestPopup::kMessageOnPanel.y);
    // A label made directly at size 34 serves as the yardstick. Equal content sizes show that the
    // message was not shrunk to fit the panel.
    const auto reference = engine::Label::create(langDesc(TestPopup::kMessage), "Arial", 34, {},
                                                 engine::TextAlign::Center);
    EXPECT_EQ(pLabel->font_file(), reference->font_file());
    EXPECT_EQ(pLabel->content_size(), reference->content_size());
}

TEST_F(BasePopupTest, PopupWithoutButtonsIsNeverEnabled)
{
    auto popup = BarePopup::createPopup();
    ASSERT_TRUE(popup);
    // Without a menu there is nothing to enable, so the request must pass without effect and
    // without touching a null pointer.
    popup->setPopupEnabled(true);
    EXPECT_FALSE(popup->isPopupBtnEnabled());
    EXPECT_EQ(popup->getMenu(), nullptr);
}

// A plain TEST, because the fixture of the other tests brings a director with it.
TEST(BasePopupWithoutDirector, IsNotBuilt)
{
    // Without a director there is no visible area to cover.
    ASSERT_EQ(engine::Director::current(), nullptr);
    EXPECT_EQ(TestPopup::createPopup(), nullptr);
}

TEST_F(BasePopupTest, PopupWithoutListenerIgnoresTaps)
{
    auto popup = TestPopup::createPopup();
    ASSERT_TRUE(popup);
    // Added straight to the scene, bypassing the owner's opening step, so no listener is attached.
    // The button still takes the tap, but nothing comes of it and the popup stays.
    TestPopup* pPopup = m_pScene->add_child(std::move(popup), POPUP_BASE_Z_ORDER);

    EXPECT_TRUE(tap(TestPopup::kButtonOnScreen));
    EXPECT_TRUE(m_vOwnerTaps.empty());
    EXPECT_EQ(m_nOwnerButtonClicks, 0);
    EXPECT_TRUE(pPopup->is_running());
}

TEST_F(BasePopupTest, LaterListenerReplacesEarlierOne)
{
    TestPopup* pPopup = openOnOwner(TestPopup::createPopup());
    ASSERT_TRUE(pPopup);
    std::vector<std::string> vHeard;
    // The popup holds one listener at a time, so this call also cuts off the one installed when
    // the popup was opened.
    pPopup->addEventListener([&vHeard](engine::Button&) { vHeard.push_back("second"); });

    tap(TestPopup::kButtonOnScreen);
    EXPECT_EQ(vHeard, std::vector<std::string>{"second"});
    EXPECT_TRUE(m_vOwnerTaps.empty());
}

// Calling the stored listener directly would run a destroyed closure here;
// that shows as a use-after-free in the sanitizer build or under valgrind.
TEST_F(BasePopupTest, ListenerMayReplaceItselfDuringItsCall)
{
    TestPopup* pPopup = openOnOwner(TestPopup::createPopup());
    ASSERT_TRUE(pPopup);
    std::vector<std::string> vHeard;
    const std::string strFirst = "first listener, long enough to live on the heap";
    pPopup->addEventListener([&vHeard, pPopup, strFirst](engine::Button&) {
        pPopup->addEventListener([&vHeard](engine::Button&) { vHeard.push_back("second"); });
        // Still this call's own capture, though the popup now holds another.
        vHeard.push_back(strFirst);
    });

    // The first tap runs the first listener to its end, and only the second tap reaches the
    // replacement. The exact list also shows that the new listener isn't called within the tap
    // that installed it.
    tap(TestPopup::kButtonOnScreen);
    tap(TestPopup::kButtonOnScreen);
    EXPECT_EQ(vHeard, (std::vector<std::string>{strFirst, "second"}));
}

class PopupStackTest : public popup_test::PopupScreenTest {
protected:
    TestPopup* open(std::int8_t kind = POPUP_KIND_EXIT) { return openOnOwner(TestPopup::createPopup(kind)); }
    // True if either input is on, so expecting false demands that both the menu and the touch are
    // off.
    bool ownerEnabled() const { return m_pOwnerMenu->is_enabled() || m_pOwnerTouch->is_enabled(); }
};

TEST_F(PopupStackTest, OpeningPutsThePopupOnTopAndDisablesTheOwner)
{
    TestPopup* pPopup = open(POPUP_KIND_OPTION);
    ASSERT_TRUE(pPopup);
    EXPECT_EQ(BasePopup::getTopPopup(), pPopup);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_OPTION);
    EXPECT_EQ(BasePopup::getPopupCount(), 1);
    EXPECT_EQ(pPopup->parent(), m_pScene);
    EXPECT_TRUE(pPopup->isPopupBtnEnabled());
    EXPECT_FALSE(m_pOwnerMenu->is_enabled());
    EXPECT_FALSE(m_pOwnerTouch->is_enabled());
    // Whole lists are compared here and in the next check, so a second sound or log line would
    // fail as well. The log names the popup by its kind number, 2 for this one.
    EXPECT_EQ(audio().played_effects(), std::vector<std::string>{"snd/02_popUp.ogg"});
    EXPECT_EQ(popupLogLines(), std::vector<std::string>{"popup open 2"});

    // Neither the owner's button nor its touch hears anything now.
    EXPECT_FALSE(tap(kOwnerButtonPosition));
    EXPECT_EQ(m_nOwnerButtonClicks, 0);
    EXPECT_EQ(m_nOwnerTouches, 0);
}

TEST_F(PopupStackTest, SecondPopupDisablesTheFirstUntilItCloses)
{
    TestPopup* pFirst = open(POPUP_KIND_OPTION);
    TestPopup* pSecond = open(POPUP_KIND_RECORD_INIT);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_FALSE(pFirst->isPopupBtnEnabled());
    EXPECT_TRUE(pSecond->isPopupBtnEnabled());
    EXPECT_EQ(BasePopup::getTopPopup(), pSecond);
    // The newest popup sits at the front, which is where the top popup is read from.
    EXPECT_EQ(BasePopup::m_pPopupList, (std::list<BasePopup*>{pSecond, pFirst}));

    EXPECT_TRUE(closeTopPopup(m_Owner));
    // The popup below gets its buttons back within the closing call, while the owner stays
    // disabled because one popup is still open.
    EXPECT_TRUE(pFirst->isPopupBtnEnabled());
    EXPECT_EQ(BasePopup::getTopPopup(), pFirst);
    EXPECT_FALSE(ownerEnabled());
    // A closed popup leaves the list at once but may outlast the closing call, so a frame is
    // stepped before the scene's children are checked.
    m_Director.step_frame();
    EXPECT_EQ(m_pScene->children().back().get(), pFirst);

    // Both popups had their button at this same spot. The kind recorded with the tap shows that
    // the remaining one answered.
    tap(TestPopup::kButtonOnScreen);
    EXPECT_EQ(m_vOwnerTaps, (std::vector<OwnerTap>{{TestPopup::kButtonTag, POPUP_KIND_OPTION}}));
}

TEST_F(PopupStackTest, ClosingTheLastPopupGivesTheOwnerBackItsInputOnce)
{
    int nAllClosed = 0;
    m_Owner.fnAllClosed = [&nAllClosed] {
        ++nAllClosed;
        doAllAdOff();
    };
    open(POPUP_KIND_OPTION);
    open(POPUP_KIND_RECORD_INIT);

    closeTopPopup(m_Owner);
    // One popup is still open, so the owner's callback must wait for the second close.
    EXPECT_EQ(nAllClosed, 0);
    closeTopPopup(m_Owner);
    EXPECT_EQ(nAllClosed, 1);
    EXPECT_EQ(hostCallCount("doAllAdOff"), 1u);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_NONE);
    EXPECT_TRUE(m_pOwnerMenu->is_enabled());
    EXPECT_TRUE(m_pOwnerTouch->is_enabled());
    // Kinds 2 and 9 open in that order and close in reverse, since closing takes the top one.
    EXPECT_EQ(popupLogLines(), (std::vector<std::string>{"popup open 2", "popup open 9", "popup close 9",
                                                    "popup close 2"}));

    m_Director.step_frame();
    EXPECT_TRUE(tap(kOwnerButtonPosition));
    EXPECT_EQ(m_nOwnerButtonClicks, 1);
}

TEST_F(PopupStackTest, ClosingWithNothingOpenDoesNothing)
{
    int nAllClosed = 0;
    m_Owner.fnAllClosed = [&nAllClosed] { ++nAllClosed; };
    // Disabled by hand beforehand, so that a close with an empty list would be caught if it
    // switched the owner's input on anyway.
    m_pOwnerMenu->set_enabled(false);

    EXPECT_FALSE(closeTopPopup(m_Owner));
    EXPECT_EQ(nAllClosed, 0);
    EXPECT_FALSE(m_pOwnerMenu->is_enabled());
    EXPECT_TRUE(host().calls().empty());
    EXPECT_TRUE(popupLogLines().empty());
}

TEST_F(PopupStackTest, ZOrdersFollowTheNumberAlreadyOpen)
{
    const TestPopup* pFirst = open();
    const TestPopup* pSecond = open();
    const TestPopup* pThird = open();
    ASSERT_TRUE(pFirst && pSecond && pThird);
    // The z-order is 20 plus the number of popups already open: 0, 1 and 2 give 20, 21 and 22.
    EXPECT_EQ(pFirst->z_order(), 20);
    EXPECT_EQ(pSecond->z_order(), 21);
    EXPECT_EQ(pThird->z_order(), 22);

    // Two popups remain after this, so the replacement gets 20 + 2 = 22 again, just above the
    // highest one left.
    closeTopPopup(m_Owner);
    const TestPopup* pReplacement = open();
    ASSERT_TRUE(pReplacement);
    EXPECT_EQ(pReplacement->z_order(), 22);
}

TEST_F(PopupStackTest, OwnerWithoutButtonsOrTouchStillOpensAndCloses)
{
    // The menu and touch pointers are null, so opening must skip disabling them and closing must
    // skip enabling them.
    const PopupOwner bareOwner{m_pScene, nullptr, nullptr, {}};
    ASSERT_TRUE(openPopup(bareOwner, TestPopup::createPopup(), {}));
    EXPECT_TRUE(closeTopPopup(bareOwner));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

TEST_F(PopupStackTest, NothingOpensWithoutAPopupOrAScreen)
{
    const PopupOwner noScreen{nullptr, m_pOwnerMenu, m_pOwnerTouch, {}};
    EXPECT_EQ(openPopup(noScreen, TestPopup::createPopup(), {}), nullptr);
    EXPECT_EQ(openPopup(m_Owner, nullptr, {}), nullptr);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    // A refused opening must leave no trace. Had the owner been disabled first, no popup would
    // exist whose closing could enable it again.
    EXPECT_TRUE(m_pOwnerMenu->is_enabled());
    EXPECT_TRUE(audio().played_effects().empty());
}

TEST_F(PopupStackTest, OwnerChoosesTheOpeningSound)
{
    openOnOwner(TestPopup::createPopup(), "snd/14_resultPopUp.ogg");
    openOnOwner(TestPopup::createPopup(), nullptr);
    // Two openings but one sound: a null name opens the popup silently, and a given name replaces
    // the default sound.
    EXPECT_EQ(audio().played_effects(), std::vector<std::string>{"snd/14_resultPopUp.ogg"});
}

// The owner closes the popup from inside its own button's call.
class ClosingFromTheHandlerTest : public PopupStackTest {
protected:
    void onPopupButton(engine::Button& button) override
    {
        PopupStackTest::onPopupButton(button);
        // The handler was called by a button of the popup being closed, so destroying the popup
        // here would pull the button out from under its own call.
        closeTopPopup(m_Owner);
        // Reads the button after the close. A parent that is still set shows that the popup has
        // not been taken apart yet.
        m_bButtonKeptItsParent = button.parent() != nullptr && button.tag() == TestPopup::kButtonTag;
    }

    bool m_bButtonKeptItsParent = false;
};

TEST_F(ClosingFromTheHandlerTest, PopupOutlivesTheCallThatClosesIt)
{
    open(POPUP_KIND_GAME_EXIT);
    tap(TestPopup::kButtonOnScreen);
    EXPECT_EQ(m_vOwnerTaps, (std::vector<OwnerTap>{{TestPopup::kButtonTag, POPUP_KIND_GAME_EXIT}}));
    EXPECT_TRUE(m_bButtonKeptItsParent);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    // By the time the tap has returned, the popup must be gone from the scene, so the delay covers
    // no more than the button's call.
    EXPECT_EQ(m_pScene->find_by_tag(TestPopup::kButtonTag), nullptr);
}

TEST_F(PopupStackTest, EmptyingTheListLeavesThePopupsOnTheScreen)
{
    TestPopup* pPopup = open();
    // Only forgets the popups. They still belong to the scene, and closeTopPopup() then finds
    // nothing to close although one is on the screen.
    BasePopup::clearPopupList();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(pPopup->parent(), m_pScene);
    EXPECT_FALSE(closeTopPopup(m_Owner));
}

TEST_F(PopupStackTest, PopupsGoneWithTheirScreenLeaveTheList)
{
    // An owner that forgot to empty the list must not leave it pointing at
    // destroyed popups.
    open();
    open();
    // Replacing the scene destroys the old one with its popups during the frames stepped below.
    // The list is never cleared here, so each popup has to take itself off it when destroyed.
    m_Director.replace_scene(engine::Scene::create("NextScene"));
    m_Director.step_frame();
    m_Director.step_frame();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(BasePopup::getTopPopup(), nullptr);
}

}  // namespace
