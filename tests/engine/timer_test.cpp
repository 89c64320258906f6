/*
 * Checks when node timers, per-frame updates and main-thread tasks run. The director advances in
 * fixed steps, 60 to the second, so the tests can turn seconds into exact frame numbers. Timers
 * belong to a node and run while it is in the running scene. Tasks wait in a queue that is emptied
 * at the start of a frame step or by an explicit drain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/main_thread.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using TimerTest = testing::DirectorTest;

TEST_F(TimerTest, OneShotFiresOnceAtItsDelay)
{
    std::vector<std::uint64_t> vFrames;
    const TimerId id = scene().schedule_once([&](float) { vFrames.push_back(director().frame_count()); }, 1.0f);
    director().step_seconds(3.0f);
    // One second is 60 frames. The further two seconds stepped above would add a second entry if
    // the timer fired again.
    EXPECT_EQ(vFrames, std::vector<std::uint64_t>{60});
    EXPECT_FALSE(scene().is_timer_active(id));
}

TEST_F(TimerTest, RepeatingTimerFiresEveryIntervalWithTheTimeSinceItsLastCall)
{
    std::vector<std::uint64_t> vFrames;
    float total = 0;
    scene().schedule_repeat(
        [&](float dt) {
            vFrames.push_back(director().frame_count());
            // dt covers the whole time since the last call, six frames or 0.1 s, so five calls add
            // up to 0.5 s; passing one frame's step would give far less.
            total += dt;
        },
        0.1f);
    director().step_seconds(0.5f);
    EXPECT_EQ(vFrames, (std::vector<std::uint64_t>{6, 12, 18, 24, 30}));
    EXPECT_NEAR(total, 0.5f, 1e-4f);
}

TEST_F(TimerTest, UpdateRunsEveryFrameWithTheFixedStep)
{
    int calls = 0;
    float last = 0;
    scene().schedule_update([&](float dt) {
        ++calls;
        last = dt;
    });
    director().step_seconds(0.5f);
    EXPECT_EQ(calls, 30);
    EXPECT_FLOAT_EQ(last, Director::kFrameSeconds);
}

TEST_F(TimerTest, CancelledTimersNeverFireAgain)
{
    int onceCalls = 0;
    int repeatCalls = 0;
    int selfCancelCalls = 0;
    const TimerId once = scene().schedule_once([&](float) { ++onceCalls; }, 0.5f);
    const TimerId repeat = scene().schedule_repeat([&](float) { ++repeatCalls; }, 0.1f);
    TimerId selfCancelling = 0;
    // The lambda captures the id by reference because it is known only after schedule_repeat
    // returns; a copy would still hold 0 when the timer fires.
    selfCancelling = scene().schedule_repeat(
        [&](float) {
            ++selfCancelCalls;
            scene().cancel_timer(selfCancelling);
        },
        0.1f);

    // 0.25 s is 15 frames: the repeating timer has fired at frames 6 and 12, and the one-shot, due
    // at frame 30, is still waiting when it is cancelled.
    director().step_seconds(0.25f);
    scene().cancel_timer(once);
    scene().cancel_timer(repeat);
    director().step_seconds(1.0f);

    EXPECT_EQ(onceCalls, 0);
    EXPECT_EQ(repeatCalls, 2);
    EXPECT_EQ(selfCancelCalls, 1);
}

TEST_F(TimerTest, TimersRunOnlyWhileTheirNodeIsOnTheRunningScreen)
{
    auto node = Node::create();
    Node* pNode = node.get();
    int calls = 0;
    pNode->schedule_repeat([&](float) { ++calls; }, 0.1f);
    director().step_seconds(0.5f);
    EXPECT_EQ(calls, 0);

    scene().add_child(std::move(node));
    director().step_seconds(0.5f);
    // Five calls for the 0.5 s in the scene: the time before the node joined is not made up for.
    EXPECT_EQ(calls, 5);

    // Leaving the tree stops them for good, even if the node comes back.
    auto detached = pNode->detach_from_parent();
    scene().add_child(std::move(detached));
    director().step_seconds(0.5f);
    EXPECT_EQ(calls, 5);
}

TEST_F(TimerTest, TimerThatRemovesItsNodeFinishesSafely)
{
    Node* pNode = scene().add_child(Node::create());
    int calls = 0;
    pNode->schedule_repeat(
        [&](float) {
            ++calls;
            // The scene owns the node, so this can destroy it while its own callback runs. The
            // lambda therefore does not touch pNode afterwards.
            pNode->remove_from_parent();
        },
        0.1f);
    pNode->schedule_repeat([&](float) { ++calls; }, 0.1f);
    director().step_seconds(1.0f);
    // The second timer of the same node never runs once the node has left.
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, MainThreadTasksRunAtTheStartOfTheNextFrame)
{
    std::vector<std::string> vOrder;
    scene().schedule_update([&](float) { vOrder.emplace_back("update"); });
    post_to_main_thread([&] { vOrder.emplace_back("task"); });
    EXPECT_TRUE(vOrder.empty());
    director().step_frame();
    // The update was registered first, yet the task comes first, since the queue is emptied before
    // the frame's updates.
    EXPECT_EQ(vOrder, (std::vector<std::string>{"task", "update"}));
}

// A phone may end an app in the background at any moment: what other
// threads handed over runs even while no frames do.
TEST_F(TimerTest, MainThreadTasksRunWhileFramesArePaused)
{
    std::vector<std::string> vOrder;
    scene().schedule_update([&](float) { vOrder.emplace_back("update"); });
    director().enter_background();
    const std::uint64_t frames = director().frame_count();
    post_to_main_thread([&] { vOrder.emplace_back("task"); });
    // In the background a step still empties the task queue, but it runs no updates and leaves the
    // frame count alone.
    director().step_frame();
    EXPECT_EQ(vOrder, std::vector<std::string>{"task"});
    EXPECT_EQ(director().frame_count(), frames) << "no game time passes in the background";
    director().enter_foreground();
}

// Work from outside is refused past the bound; the engine's own never is.
TEST_F(TimerTest, WorkFromOutsideIsBounded)
{
    int ran = 0;
    // Fills the queue exactly to its bound, which requires it to be empty at the start of the
    // test.
    for (std::size_t i = 0; i < kMaxPendingMainThreadTasks; ++i)
        EXPECT_TRUE(offer_to_main_thread([&] { ++ran; }));
    EXPECT_FALSE(offer_to_main_thread([&] { ++ran; }));
    post_to_main_thread([&] { ++ran; });
    // The extra one is the posted task, which ignores the bound; the refused offer is neither
    // counted nor run.
    EXPECT_EQ(drain_main_thread_tasks(), static_cast<int>(kMaxPendingMainThreadTasks) + 1);
    EXPECT_EQ(ran, static_cast<int>(kMaxPendingMainThreadTasks) + 1);
    // Draining has made room again. The last drain leaves nothing queued for later tests.
    EXPECT_TRUE(offer_to_main_thread([] {}));
    drain_main_thread_tasks();
}

}  // namespace
}  // namespace engine
