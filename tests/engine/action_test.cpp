/*
 * Runs actions on nodes of the director's scene and checks where they leave the node and when they
 * end. Time moves only when a test steps the director, in frames of 1/60 s, so results can be tied
 * to an exact frame. The later tests cover ownership: what becomes of a node and its actions when
 * it is removed, detached, or given an action before it has joined the tree.
 */
#include "engine/core/action.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace engine {
namespace {

using ActionTest = testing::DirectorTest;

// The properties the tested interval actions change. Only the horizontal scale is kept.
struct Snapshot {
    float x;
    float y;
    int opacity;
    float scale;
};

Snapshot snapshot(const Node& node)
{
    return {node.position().x, node.position().y, node.opacity(), node.scale_x()};
}

void expect_near(const Snapshot& actual, const Snapshot& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
    // Half of 255 is 127.5, so a whole-number opacity may land on either side; hence the tolerance
    // of 1.
    EXPECT_NEAR(actual.opacity, expected.opacity, 1);
    EXPECT_NEAR(actual.scale, expected.scale, 0.001f);
}

// Each action lasts 0.5 s and is read after 0.25 s and at its end. For move_by, a start of (10,
// 10) and an offset of (20, -10) give (20, 5) and then (30, 0). The action is still counted at
// half time and is gone in the frame that completes it.
TEST_F(ActionTest, IntervalActionsAreHalfwayAtHalfTimeAndExactAtTheEnd)
{
    struct Case {
        const char* name;
        // A factory, so that an action is made only when its case runs.
        std::function<FiniteActionPtr()> make;
        Snapshot start;
        Snapshot half;
        Snapshot end;
    };
    const std::vector<Case> cases{
        {"move_to", [] { return move_to(0.5f, {120, 60}); }, {0, 0, 255, 1}, {60, 30, 255, 1}, {120, 60, 255, 1}},
        {"move_by", [] { return move_by(0.5f, {20, -10}); }, {10, 10, 255, 1}, {20, 5, 255, 1}, {30, 0, 255, 1}},
        {"fade_out", [] { return fade_out(0.5f); }, {0, 0, 255, 1}, {0, 0, 128, 1}, {0, 0, 0, 1}},
        {"fade_in", [] { return fade_in(0.5f); }, {0, 0, 0, 1}, {0, 0, 128, 1}, {0, 0, 255, 1}},
        {"scale_to", [] { return scale_to(0.5f, 3); }, {0, 0, 255, 1}, {0, 0, 255, 2}, {0, 0, 255, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* pNode = scene().add_child(Node::create());
        pNode->set_position(c.start.x, c.start.y);
        pNode->set_opacity(static_cast<std::uint8_t>(c.start.opacity));
        pNode->run_action(c.make());
        director().step_seconds(0.25f);
        expect_near(snapshot(*pNode), c.half);
        EXPECT_EQ(pNode->running_action_count(), 1u);
        director().step_seconds(0.25f);
        expect_near(snapshot(*pNode), c.end);
        EXPECT_EQ(pNode->running_action_count(), 0u);
    }
}

TEST_F(ActionTest, SequenceStartsEachPartWhenThePreviousEnds)
{
    Node* pNode = scene().add_child(Node::create());
    std::vector<std::string> vCalls;
    std::vector<std::uint64_t> vFrames;
    auto record = [&](const char* name) {
        // The name is captured by value because the callback runs long after record() has
        // returned; the two vectors outlive it in the test body.
        return call_func([&, name] {
            vCalls.emplace_back(name);
            vFrames.push_back(director().frame_count());
        });
    };
    pNode->run_action(sequence(delay(0.2f), record("after delay"), move_by(0.1f, {10, 0}), record("after move")));

    // Stops one frame short: 11 of the 12 frames that make up 0.2 s. The next single frame must
    // then end the delay and run the callback at once. The move takes 6 more frames, which gives
    // 18.
    director().step_seconds(0.2f - Director::kFrameSeconds);
    EXPECT_TRUE(vCalls.empty());
    director().step_frame();
    ASSERT_EQ(vCalls, std::vector<std::string>{"after delay"});
    EXPECT_EQ(vFrames[0], 12u);  // 0.2 s at 60 frames a second
    EXPECT_NEAR(pNode->position().x, 0, 0.01f);

    director().step_seconds(0.1f);
    EXPECT_EQ(vCalls, (std::vector<std::string>{"after delay", "after move"}));
    EXPECT_EQ(vFrames[1], 18u);
    EXPECT_FLOAT_EQ(pNode->position().x, 10);
    EXPECT_EQ(pNode->running_action_count(), 0u);
}

// One frame lasts about 0.0167 s, longer than the 0.01 s move. The time left over carries on into
// the next part, so the last callback runs in the same frame.
TEST_F(ActionTest, InstantPartsPassedInOneFrameStillRunInOrder)
{
    Node* pNode = scene().add_child(Node::create());
    std::string order;
    pNode->run_action(sequence(call_func([&] { order += 'a'; }), call_func([&] { order += 'b'; }),
                               move_to(0.01f, {5, 5}), call_func([&] { order += 'c'; })));
    director().step_frame();
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(pNode->position(), (Vec2{5, 5}));
}

// One blink takes 1 s, so 2.25 s is 0.25 s into the third fade-out, at about half opacity. The
// walk does 22.5 rounds of 0.1 s in that time and ends at x = 22.5.
TEST_F(ActionTest, RepeatForeverRestartsItsActionFromWhereTheNodeIs)
{
    Node* pBlinking = scene().add_child(Node::create());
    pBlinking->run_action(repeat_forever(sequence(fade_out(0.5f), fade_in(0.5f))));
    Node* pWalking = scene().add_child(Node::create());
    pWalking->run_action(repeat_forever(move_by(0.1f, {1, 0})));

    const std::vector<std::pair<float, int>> expectedOpacity{{0.5f, 0}, {1.0f, 255}, {1.5f, 0}, {2.25f, 128}};
    float now = 0;
    for (const auto& [time, opacity] : expectedOpacity) {
        SCOPED_TRACE(time);
        // The table holds times since the start, so only the difference to the last one is
        // stepped.
        director().step_seconds(time - now);
        now = time;
        EXPECT_NEAR(pBlinking->opacity(), opacity, 1);
    }
    EXPECT_EQ(pBlinking->running_action_count(), 1u);
    // Each round's move starts where the last one ended.
    EXPECT_NEAR(pWalking->position().x, 22.5f, 0.01f);
}

// A node whose destruction can be watched.
class WatchedNode : public Node {
public:
    // The flag is held by reference and written by the destructor, so it must outlive the node. In
    // these tests the node is gone before the flag leaves scope.
    explicit WatchedNode(bool& bDestroyed) : m_bDestroyed(bDestroyed) {}
    ~WatchedNode() override { m_bDestroyed = true; }

private:
    bool& m_bDestroyed;
};

// The callback is instant and would otherwise run in the same frame as the removal, as instant
// parts do elsewhere in a sequence. Removal cuts the sequence short before it, and the node is
// destroyed by the end of that frame.
TEST_F(ActionTest, RemoveSelfTakesTheNodeOutAndStopsTheRestOfTheSequence)
{
    bool bDestroyed = false;
    bool bCalledAfter = false;
    Node* pNode = scene().add_child(std::make_unique<WatchedNode>(bDestroyed));
    pNode->run_action(sequence(delay(0.1f), remove_self(), call_func([&] { bCalledAfter = true; })));

    director().step_seconds(0.1f - Director::kFrameSeconds);
    EXPECT_EQ(scene().children().size(), 1u);
    director().step_frame();
    EXPECT_TRUE(scene().children().empty());
    EXPECT_TRUE(bDestroyed);
    EXPECT_FALSE(bCalledAfter);
}

// The callback belongs to an action of the very node it removes. Destroying the node at once would
// pull both away while the callback still runs, so destruction waits for the end of the frame.
TEST_F(ActionTest, NodeRemovedByItsOwnCallbackLivesUntilTheFrameEnds)
{
    bool bDestroyed = false;
    bool bAliveAfterRemoval = false;
    Node* pNode = scene().add_child(std::make_unique<WatchedNode>(bDestroyed));
    pNode->set_tag(7);
    pNode->run_action(call_func([&] {
        pNode->remove_from_parent();
        // Still a valid object: reading it here must be safe.
        bAliveAfterRemoval = !bDestroyed && pNode->tag() == 7 && !pNode->is_running();
    }));
    director().step_frame();
    EXPECT_TRUE(bAliveAfterRemoval);
    EXPECT_TRUE(bDestroyed);
}

// Detaching hands the node over alive but drops its actions. Were the move merely paused, the last
// 0.5 s would carry the node from 30 on to 60.
TEST_F(ActionTest, ActionsStopForGoodWhenTheirNodeLeavesTheTree)
{
    Node* pNode = scene().add_child(Node::create());
    pNode->run_action(move_to(1.0f, {60, 0}));
    director().step_seconds(0.5f);
    ASSERT_NEAR(pNode->position().x, 30, 0.01f);

    std::unique_ptr<Node> detached = pNode->detach_from_parent();
    director().step_seconds(0.25f);
    scene().add_child(std::move(detached));
    director().step_seconds(0.5f);
    EXPECT_NEAR(pNode->position().x, 30, 0.01f);
    EXPECT_EQ(pNode->running_action_count(), 0u);
}

// The second spent outside the tree does not count towards the 0.5 s move, which starts from zero
// on joining. This is the counterpart to detaching, where the actions are lost.
TEST_F(ActionTest, ActionsOfANodeOutsideTheTreeWaitUntilItJoins)
{
    auto node = Node::create();
    Node* pNode = node.get();
    pNode->run_action(move_by(0.5f, {10, 0}));
    director().step_seconds(1.0f);
    EXPECT_FLOAT_EQ(pNode->position().x, 0);

    scene().add_child(std::move(node));
    director().step_seconds(0.5f);
    EXPECT_FLOAT_EQ(pNode->position().x, 10);
}

TEST_F(ActionTest, StoppedActionHoldsWhereItStood)
{
    Node* pNode = scene().add_child(Node::create());
    // The returned pointer serves as a handle for stopping this one action. It is used while the
    // action is still running, halfway through its second.
    Action* pMove = pNode->run_action(move_to(1.0f, {60, 0}));
    director().step_seconds(0.5f);
    pNode->stop_action(pMove);
    director().step_seconds(0.5f);
    EXPECT_NEAR(pNode->position().x, 30, 0.01f);
    EXPECT_EQ(pNode->running_action_count(), 0u);
}

}  // namespace
}  // namespace engine
