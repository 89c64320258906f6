// The order in which a front end's commands reach Redis.
#include "room_test_support.h"
#include "rooms/redis/command_pipeline.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <condition_variable>
#include <mutex>

namespace rooms::testing {
namespace {

// Answers every callback without acting on it, and says true to both questions, so nothing the
// owner does can change the order the test observes.
class QuietOwner final : public CommandPipeline::Owner {
public:
    void redis_lost() override {}
    bool ready_to_recover() override { return true; }
    bool still_counts(int, const std::string&) override { return true; }
    void announce_leave(const std::string&, int, const redis_calls::LeaveReply&) override {}
    void rooms_dropped(const std::vector<std::string>&) override {}
    void round_trip(std::chrono::steady_clock::duration) override {}
};

// Holds the worker inside a job's completion until released.
class Gate {
public:
    // The returned callback blocks whichever thread runs it until open() is called. It captures
    // this, so the gate must outlive the job that carries it.
    CommandPipeline::Done hold()
    {
        return [this](RedisReply) {
            std::unique_lock lock(m_Mutex);
            m_bEntered = true;
            m_Changed.notify_all();
            // Waiting releases the mutex, which lets wait_entered() and open() take it meanwhile.
            // The flag is tested first, so an open() that came earlier is not missed.
            m_Changed.wait(lock, [&] { return m_bOpen; });
        };
    }
    void wait_entered()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_bEntered; });
    }
    void open()
    {
        const std::lock_guard lock(m_Mutex);
        m_bOpen = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bEntered = false;
    bool m_bOpen = false;
};

class CommandPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::ScratchRedis::installed())
            GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
        // Entries left under the same key by an earlier run would shift the positions checked
        // below.
        shared_redis().flush();
    }

    static std::vector<std::string> list(const std::string& key)
    {
        // Reads over a connection of its own, not through the pipeline under test. A failed
        // connection or reply yields an empty list, which the size check in the test then reports.
        const auto link = RedisConnection::open(shared_redis().endpoint(), std::chrono::seconds(1), std::chrono::seconds(1));
        const RedisReply reply = link ? link->command({"LRANGE", key, "0", "-1"}) : nullptr;
        std::vector<std::string> items;
        for (std::size_t i = 0; reply && i < reply->elements; ++i)
            items.push_back(reply_text(*reply->element[i]));
        return items;
    }

    QuietOwner m_Owner;
};

// A crowd of scripts queued before a message does not hold it back: the
// message goes out with the next batch, the scripts keep their own order.
TEST_F(CommandPipelineTest, AMessageOvertakesTheJobsStillQueued)
{
    constexpr int kQueuedJobs = 100;
    // Declared outside the pipeline's block so that it is destroyed after the pipeline, whose
    // first job points to it.
    Gate gate;
    {
        CommandPipeline pipeline(RedisAddress{shared_redis().endpoint()}, RedisTiming{}, "order-test", m_Owner, {});
        pipeline.start();
        pipeline.queue({"RPUSH", "order", "first"}, gate.hold());
        // From here the worker is stuck in the first job's completion, so everything queued below
        // piles up behind it. Without this wait the worker might send some jobs before the message
        // is queued, and the order would depend on timing.
        gate.wait_entered();
        for (int i = 0; i < kQueuedJobs; ++i)
            pipeline.queue({"RPUSH", "order", "job" + std::to_string(i)});
        pipeline.queue_message({"RPUSH", "order", "message"});
        gate.open();
    }
    // Read only after the pipeline's block has ended: the test counts on its destruction to have
    // sent all that was queued.
    const std::vector<std::string> order = list("order");
    // The 100 jobs plus "first" and "message" make 102 entries. A wrong size ends the test here,
    // before the indexing below can run past the end.
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kQueuedJobs + 2));
    EXPECT_EQ(order[0], "first");
    EXPECT_EQ(order[1], "message");
    for (int i = 0; i < kQueuedJobs; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i) + 2], "job" + std::to_string(i));
}

}  // namespace
}  // namespace rooms::testing
