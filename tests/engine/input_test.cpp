/*
 * Checks how touches and the back key travel from the director to listeners attached to scene
 * nodes. The tests build a small node tree, feed it input through the director and compare the log
 * written by the handlers with the exact order expected. A touch is offered from the top-most node
 * downwards, and the listeners that claimed its beginning are the ones told of its end or
 * cancellation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace engine {
namespace {

// A screen with named full-screen nodes, each with a touch listener that
// claims every touch and writes down what it hears.
class TouchTest : public testing::DirectorTest {
protected:
    TouchListener* add_listening_node(Node& parent, const std::string& name, int zOrder, bool bSwallow)
    {
        Node* pNode = parent.add_child(Node::create(), zOrder);
        pNode->set_name(name);
        TouchListener* pListener = pNode->add_touch_listener();
        pListener->set_swallow(bSwallow);
        // The handlers outlive this call, so they hold their own copy of the name rather than the
        // reference parameter.
        pListener->set_began_handler([this, name](Vec2) {
            m_vHeard.push_back(name + " began");
            return true;
        });
        pListener->set_ended_handler([this, name](Vec2) { m_vHeard.push_back(name + " ended"); });
        pListener->set_cancelled_handler([this, name] { m_vHeard.push_back(name + " cancelled"); });
        return pListener;
    }

    // Returns the log and leaves it empty, so a second call sees only what was heard since the
    // first.
    std::vector<std::string> heard() { return std::exchange(m_vHeard, {}); }

private:
    std::vector<std::string> m_vHeard;
};

TEST_F(TouchTest, TopMostListenerHearsFirstAndASwallowingClaimStopsTheTouch)
{
    add_listening_node(scene(), "low", 0, true);
    add_listening_node(scene(), "high", 5, true);
    add_listening_node(scene(), "middle", 2, true);
    EXPECT_TRUE(director().tap({10, 10}));
    EXPECT_EQ(heard(), (std::vector<std::string>{"high began", "high ended"}));
}

TEST_F(TouchTest, EqualZOrdersGoByTreeOrderAndChildrenAboveTheirParent)
{
    TouchListener* pFirst = add_listening_node(scene(), "first", 0, false);
    add_listening_node(scene(), "second", 0, false);
    // A child at z-order 0 is heard before its parent, while one at -1 lies beneath the parent and
    // is heard after it.
    add_listening_node(*pFirst->owner(), "child of first", 0, false);
    add_listening_node(*pFirst->owner(), "below first", -1, false);
    director().touch_began({10, 10});
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"second began", "child of first began", "first began", "below first began"}));
}

TEST_F(TouchTest, ClaimersAloneHearTheEndInTheOrderTheyClaimed)
{
    add_listening_node(scene(), "bottom", 0, false);
    TouchListener* pDecliner = add_listening_node(scene(), "decliner", 1, false);
    // Replaces the claiming handler but leaves the ended handler in place, so a wrongly delivered
    // end would show up as "decliner ended".
    pDecliner->set_began_handler([](Vec2) { return false; });
    add_listening_node(scene(), "top", 2, false);
    director().tap({1, 1});
    EXPECT_EQ(heard(), (std::vector<std::string>{"top began", "bottom began", "top ended", "bottom ended"}));
}

TEST_F(TouchTest, DisabledHiddenAndRemovedListenersHearNothing)
{
    add_listening_node(scene(), "bottom", 0, false);
    // The three dead listeners swallow and lie above "bottom", so if one of them still took the
    // touch, "bottom" would hear nothing.
    add_listening_node(scene(), "disabled", 1, true)->set_enabled(false);
    add_listening_node(scene(), "hidden", 2, true)->owner()->set_visible(false);
    TouchListener* pRemoved = add_listening_node(scene(), "removed", 3, true);
    pRemoved->owner()->remove_listener(pRemoved);
    director().tap({1, 1});
    EXPECT_EQ(heard(), (std::vector<std::string>{"bottom began", "bottom ended"}));
}

TEST_F(TouchTest, ListenerDisabledDuringATouchMissesItsEnd)
{
    TouchListener* pListener = add_listening_node(scene(), "only", 0, true);
    director().touch_began({1, 1});
    // The touch is already claimed here; disabling drops the end without sending a cancellation in
    // its place.
    pListener->set_enabled(false);
    director().touch_ended({1, 1});
    EXPECT_EQ(heard(), std::vector<std::string>{"only began"});
}

TEST_F(TouchTest, TakingOverATouchCancelsTheOtherClaimers)
{
    add_listening_node(scene(), "bottom", 0, false);
    TouchListener* pTop = add_listening_node(scene(), "top", 1, false);
    director().touch_began({1, 1});
    // The cancellation goes to "bottom" during this call, before the touch ends, and "top" stays
    // the one claimer.
    director().take_over_touch(pTop);
    director().touch_ended({1, 1});
    EXPECT_EQ(heard(), (std::vector<std::string>{"top began", "bottom began", "bottom cancelled", "top ended"}));
}

TEST_F(TouchTest, ListenersGoWithTheirScreen)
{
    add_listening_node(scene(), "old screen", 0, true);
    director().replace_scene(Scene::create("Next"));
    director().step_frame();
    EXPECT_FALSE(director().tap({1, 1}));
    EXPECT_TRUE(heard().empty());
}

TEST_F(TouchTest, BackKeyReachesEveryLiveListenerTopMostFirst)
{
    std::vector<std::string> vHeard;
    Node* pLow = scene().add_child(Node::create(), 0);
    Node* pHigh = scene().add_child(Node::create(), 3);
    pLow->add_back_key_listener([&] { vHeard.emplace_back("low"); });
    pHigh->add_back_key_listener([&] { vHeard.emplace_back("high"); });
    // Shares a node with the live "low" listener, which shows that disabling one leaves its
    // neighbour working.
    pLow->add_back_key_listener([&] { vHeard.emplace_back("disabled"); })->set_enabled(false);
    director().back_key();
    EXPECT_EQ(vHeard, (std::vector<std::string>{"high", "low"}));

    vHeard.clear();
    scene().remove_all_listeners_in_tree();
    director().back_key();
    EXPECT_TRUE(vHeard.empty());
}

}  // namespace
}  // namespace engine
