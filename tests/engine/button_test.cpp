/*
 * Sends touches and wheel turns through a headless director and checks which buttons click, which
 * touches pass through to the screen behind, and when a scroll view takes a gesture over. One
 * fixture places two buttons in a group above a listener covering the screen; the other places one
 * button inside a scroll view. Click handlers write to fixture members, which the tests then
 * compare. A press begins with touch_began and is settled by touch_ended, so tests that act
 * between the two, or before the next step_frame, depend on that order.
 */
#include "engine/core/button.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scroll_view.h"
#include "engine_fixture.h"

namespace engine {
namespace {

constexpr const char* kBlock = "img/block.png";  // 64 x 32

// Two buttons side by side in one group, over a screen-wide listener that
// counts the touches the buttons let through.
class ButtonTest : public testing::DirectorTest {
protected:
    // Buttons are centred on their position, so the 64 x 32 image makes the left one cover x
    // 68..132 and y 84..116, and the right one x 268..332. The gap between them holds (200, 100),
    // the point the tests use for a miss.
    ButtonTest()
    {
        TouchListener* pScreen = scene().add_touch_listener();
        pScreen->set_began_handler([this](Vec2) {
            ++m_nScreenTouches;
            // Accepts the touch. The count goes up just when no button in front has swallowed it
            // first.
            return true;
        });
        m_pGroup = scene().add_child(ButtonGroup::create(), 2);
        m_pLeft = add_button(0, {100, 100});
        m_pRight = add_button(1, {300, 100});
    }

    Button* add_button(int tag, Vec2 position)
    {
        // The group owns the button; the pointer handed back is for the tests to use while it
        // stays in the tree.
        Button* pButton = m_pGroup->add_child(Button::create(kBlock));
        pButton->set_tag(tag);
        pButton->set_position(position);
        pButton->set_click_handler([this](Button& button) { m_vClicked.push_back(button.tag()); });
        return pButton;
    }

    ButtonGroup* m_pGroup = nullptr;
    Button* m_pLeft = nullptr;
    Button* m_pRight = nullptr;
    std::vector<int> m_vClicked;
    int m_nScreenTouches = 0;
};

TEST_F(ButtonTest, ClickNeedsATouchThatBeganAndEndedOnTheSameButton)
{
    struct Case {
        const char* name;
        Vec2 began;
        Vec2 ended;
        std::vector<int> clicked;
    };
    // The edge case is the exact corner, 100 + 32 and 100 + 16, so the border counts as part of
    // the button.
    const std::vector<Case> cases{
        {"tap in the middle", {100, 100}, {100, 100}, {0}},
        {"tap on the edge", {132, 116}, {132, 116}, {0}},
        {"began on it, ended beside it", {100, 100}, {200, 100}, {}},
        {"began on it, ended on the other button", {100, 100}, {300, 100}, {}},
        {"began beside it, ended on it", {200, 100}, {100, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One pair of buttons serves all the cases, so clicks from the case before must go.
        m_vClicked.clear();
        director().touch_began(c.began);
        director().touch_ended(c.ended);
        EXPECT_EQ(m_vClicked, c.clicked);
        // Letting go elsewhere gives no click, but it must still release the press.
        EXPECT_FALSE(m_pLeft->is_pressed());
    }
}

TEST_F(ButtonTest, PressedButtonIsTintedAndSwallowsTheTouch)
{
    director().touch_began({300, 100});
    EXPECT_TRUE(m_pRight->is_pressed());
    EXPECT_FALSE(m_pLeft->is_pressed());
    EXPECT_EQ(m_nScreenTouches, 0);
    director().touch_ended({300, 100});
    EXPECT_EQ(m_vClicked, std::vector<int>{1});
    EXPECT_FALSE(m_pRight->is_pressed());
}

TEST_F(ButtonTest, DisabledGroupLetsTouchesThroughAndClicksNothing)
{
    // The flag sits on the group, yet it stops both children, and they no longer swallow: both
    // taps reach the screen.
    m_pGroup->set_enabled(false);
    director().tap({100, 100});
    director().tap({300, 100});
    EXPECT_TRUE(m_vClicked.empty());
    EXPECT_EQ(m_nScreenTouches, 2);

    m_pGroup->set_enabled(true);
    director().tap({300, 100});
    EXPECT_EQ(m_vClicked, std::vector<int>{1});
}

TEST_F(ButtonTest, GroupDisabledDuringAPressCancelsTheClick)
{
    director().touch_began({100, 100});
    // Falls between press and release, so disabling has to reach a press already under way, not
    // just new touches.
    m_pGroup->set_enabled(false);
    director().touch_ended({100, 100});
    EXPECT_TRUE(m_vClicked.empty());
}

TEST_F(ButtonTest, DisabledOrHiddenButtonIgnoresTaps)
{
    m_pLeft->set_enabled(false);
    m_pRight->set_visible(false);
    director().tap({100, 100});
    director().tap({300, 100});
    EXPECT_TRUE(m_vClicked.empty());
    EXPECT_FALSE(m_pLeft->is_touchable());
    EXPECT_FALSE(m_pRight->is_touchable());
}

TEST_F(ButtonTest, ButtonRemovedByItsOwnClickStaysUsableUntilTheFrameEnds)
{
    int tagSeenAfterRemoval = -1;
    // Replaces the fixture's handler. The button is removed while its own handler is running, so
    // both the button and this lambda must outlive the removal; destroyed at once, the tag would
    // be read from freed memory.
    m_pLeft->set_click_handler([&](Button& button) {
        button.remove_from_parent();
        tagSeenAfterRemoval = button.tag();
    });
    director().tap({100, 100});
    EXPECT_EQ(tagSeenAfterRemoval, 0);
    // By the end of this frame the button is really gone.
    director().step_frame();
    EXPECT_EQ(m_pGroup->child_by_tag(0), nullptr);
    director().tap({100, 100});
    // One and not two: the first tap was swallowed by the button, the second found nothing there.
    EXPECT_EQ(m_nScreenTouches, 1);
}

TEST_F(ButtonTest, MissingImageGivesAnEmptyButtonThatCannotBeHit)
{
    Button* pBroken = m_pGroup->add_child(Button::create("img/missing.png"));
    pBroken->set_position(500, 500);
    pBroken->set_click_handler([this](Button&) { m_vClicked.push_back(99); });
    EXPECT_FALSE(pBroken->has_image());
    // Lands exactly on the button's position, so the miss comes from its having no image, not from
    // aiming beside it.
    director().tap({500, 500});
    EXPECT_TRUE(m_vClicked.empty());
}

// Buttons inside a scroll view: a tap clicks, a drag scrolls instead.
class ScrollingButtonTest : public testing::DirectorTest {
protected:
    // The window covers x 100..300 and y 100..200. At offset 0 its lower edge shows inner y 900,
    // so a button at inner (100, 950) appears at (200, 150), where the tests tap.
    ScrollingButtonTest()
    {
        auto view = ScrollView::create({200, 100}, {200, 1000});
        m_pView = scene().add_child(std::move(view));
        m_pView->set_position(100, 100);
        // At offset 0 the top of the inner area shows: inner y 900..1000.
        m_pButton = m_pView->container()->add_child(Button::create(kBlock));
        m_pButton->set_position(100, 950);
        m_pButton->set_click_handler([this](Button&) { ++m_nClicks; });
    }

    ScrollView* m_pView = nullptr;
    Button* m_pButton = nullptr;
    int m_nClicks = 0;
};

TEST_F(ScrollingButtonTest, TapClicksTheButtonUnderTheFinger)
{
    director().tap({200, 150});
    EXPECT_EQ(m_nClicks, 1);
    EXPECT_FLOAT_EQ(m_pView->offset(), 0);
}

TEST_F(ScrollingButtonTest, DragScrollsAndCancelsThePress)
{
    director().touch_began({200, 150});
    director().touch_moved({200, 155});
    // Five units are still too few for a drag; forty are enough.
    EXPECT_FALSE(m_pView->is_dragging());
    director().touch_moved({200, 190});
    EXPECT_TRUE(m_pView->is_dragging());
    EXPECT_FALSE(m_pButton->is_pressed());
    director().touch_ended({200, 190});
    EXPECT_EQ(m_nClicks, 0);
    // The offset is the full distance from where the touch began, 190 - 150, with the first five
    // units included.
    EXPECT_FLOAT_EQ(m_pView->offset(), 40);
}

TEST_F(ScrollingButtonTest, ButtonScrolledOutOfTheWindowCannotBeTapped)
{
    // Moves the button's centre from y 150 to 350. The tap goes there, so it is the window's upper
    // edge at 200 that keeps it off.
    m_pView->set_offset(200);
    // The button now sits 200 units higher, above the window.
    director().tap({200, 350});
    EXPECT_EQ(m_nClicks, 0);
}

TEST_F(ScrollingButtonTest, TheWheelScrollsTheViewUnderThePointerAsDraggingDoes)
{
    struct Case {
        const char* name;
        Vec2 pointer;
        float notches;
        bool bScrolled;
        float offset;
    };
    // Negative notches raise the offset and fractions count in proportion. At the top a positive
    // turn leaves the offset at 0 but still counts as taken, so the result tells whether a view
    // was under the pointer, not whether it moved.
    const Case cases[] = {
        {"towards the user reads on down", {200, 150}, -1, true, ScrollView::kWheelStep},
        {"away at the top stays at the top", {200, 150}, 2, true, 0},
        {"two and a half notches", {200, 150}, -2.5f, true, 2.5f * ScrollView::kWheelStep},
        {"outside the view", {50, 150}, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the top, as the wheel adds to the present offset.
        m_pView->set_offset(0);
        EXPECT_EQ(director().wheel(c.pointer, c.notches), c.bScrolled);
        EXPECT_FLOAT_EQ(m_pView->offset(), c.offset);
    }
    EXPECT_EQ(m_nClicks, 0);
}

TEST_F(ScrollingButtonTest, WhatCoversTheViewKeepsTheWheelFromIt)
{
    // A popup's full-screen layer over the list takes every touch.
    Node* pCover = scene().add_child(Node::create(), 5);
    // A new node has size 0 x 0 and would cover nothing.
    pCover->set_content_size(director().visible_size());
    TouchListener* pSwallow = pCover->add_touch_listener();
    pSwallow->set_swallow(true);
    pSwallow->set_began_handler([](Vec2) { return true; });
    EXPECT_FALSE(director().wheel({200, 150}, -1));
    EXPECT_FLOAT_EQ(m_pView->offset(), 0);
    // Hiding the cover is enough to give the wheel back to the list; it need not be removed.
    pCover->set_visible(false);
    EXPECT_TRUE(director().wheel({200, 150}, -1));
    EXPECT_FLOAT_EQ(m_pView->offset(), ScrollView::kWheelStep);
}

}  // namespace
}  // namespace engine
