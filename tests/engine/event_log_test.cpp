/*
 * Drives one RateLimitedWarning first from sixteen threads and then from the test thread, and
 * compares the captured log lines with one line per five-second interval. The clock stands still
 * during the storm, so the result does not depend on how fast the threads run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/event_log.h"
#include "service_test_support.h"

namespace {

using namespace std::chrono_literals;
using engine_test::EventLogCapture;

// A clock that moves only when the test moves it.
class ManualClock {
public:
    // The returned function keeps a pointer to this object, so the clock must outlive the warning
    // that uses it.
    engine::RateLimitedWarning::Clock clock()
    {
        return [this] { return std::chrono::steady_clock::time_point(m_nMilliseconds.load() * 1ms); };
    }
    void advance(std::chrono::milliseconds by) { m_nMilliseconds += by.count(); }

private:
    std::atomic<long long> m_nMilliseconds = 1'000'000;
};

// Sixteen threads refusing at once write one line, not one per refusal; the
// next line, an interval later, counts what was held back.
TEST(RateLimitedWarning, AStormFromManyThreadsWritesOneLinePerInterval)
{
    constexpr int kThreads = 16;
    constexpr int kWarningsEach = 5000;
    const EventLogCapture log;
    ManualClock time;
    engine::RateLimitedWarning warning(5s, time.clock());

    std::vector<std::thread> storm;
    for (int t = 0; t < kThreads; ++t)
        storm.emplace_back([&warning] {
            for (int i = 0; i < kWarningsEach; ++i)
                warning.warn("main thread is not keeping up");
        });
    for (std::thread& thread : storm)
        thread.join();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning main thread is not keeping up"});

    // One millisecond short of the interval, this call is held back too: 16 x 5000 = 80000 calls,
    // less the one written, plus this one, makes 80000 again.
    time.advance(4999ms);
    warning.warn("main thread is not keeping up");
    EXPECT_EQ(log.lines().size(), 1u);
    time.advance(1ms);
    warning.warn("main thread is not keeping up");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines().back(), "warning main thread is not keeping up (" +
                                      std::to_string(kThreads * kWarningsEach) + " more since the last warning)");

    // Nothing was held back since the last line, so this one carries no count.
    time.advance(5s);
    warning.warn("caught up, then behind again");
    EXPECT_EQ(log.lines().back(), "warning caught up, then behind again");
}

}  // namespace
