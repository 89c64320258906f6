#pragma once

#include "rooms/log_line.h"

#include "rooms/redis/redis_connection.h"
#include "rooms/redis/script_calls.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A front end's command connection to Redis, run by a worker thread of its
// own: every command in the order queued, sent in pipelined batches, with
// messages to other front ends ahead of the scripts still waiting; the
// front end's liveness renewed on time however long the queue, and the dead
// front ends' players taken out of their rooms; after an outage, the front
// end registered again and the players Redis no longer counts taken out.
//
// Threads and locks: queue(), available() and take_player_number() are
// called from any thread, the service lock held or not. The worker calls
// the owner and the commands' completions holding no lock of its own; they
// take the service lock themselves. Lock order: service lock, then the
// queue lock or the player-number lock (each a leaf).
namespace rooms {

class CommandPipeline {
public:
    // A null reply: Redis could not be reached.
    using Done = std::function<void(RedisReply reply)>;

    // What the worker asks of the store it serves.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The connection broke, or this front end was taken for dead.
        virtual void redis_lost() = 0;
        // True once the subscriber listens again: recovering sooner would
        // lose what other front ends send meanwhile.
        virtual bool ready_to_recover() = 0;
        // True while `player` here is in the room of `roomKey` as Redis has it.
        virtual bool still_counts(int player, const std::string& roomKey) = 0;
        // Tells the members left in the room of `roomKey` that `leaver` is gone.
        virtual void announce_leave(const std::string& roomKey, int leaver, const redis_calls::LeaveReply& reply) = 0;
        // A script threw away the damaged room records of `roomKeys`.
        virtual void rooms_dropped(const std::vector<std::string>& roomKeys) = 0;
        // A batch of commands went out and its first reply came back after `took`.
        virtual void round_trip(std::chrono::steady_clock::duration took) = 0;
    };

    CommandPipeline(RedisAddress redis, RedisTiming timing, std::string frontEnd, Owner& owner, LogEvent log);
    // Stops after what is queued has gone out.
    ~CommandPipeline();
    CommandPipeline(const CommandPipeline&) = delete;
    CommandPipeline& operator=(const CommandPipeline&) = delete;

    void start();
    void stop();

    // Scripts and anything else whose order counts: run in the order queued.
    void queue(redis_calls::Command command, Done done = {});
    // A message to another front end's players (a PUBLISH), or a read for
    // room traffic held meanwhile, whose place among this front end's
    // scripts does not matter: it goes out with the next batch, ahead of
    // the scripts still queued, so that room traffic never waits behind a
    // crowd of searches.
    void queue_message(redis_calls::Command command, Done done = {});
    // True while this front end is registered and its command connection is up.
    bool available() const { return m_bAvailable; }
    // Marks Redis lost; true when it was available until now.
    bool mark_lost() { return m_bAvailable.exchange(false); }
    // A player number from this front end's block; nullopt when none is left.
    std::optional<int> take_player_number();

private:
    struct Job {
        redis_calls::Command command;
        Done done;
    };
    using Clock = std::chrono::steady_clock;

    void work();
    void enqueue(std::deque<Job>& queue, Job job);
    std::deque<Job> next_batch();
    void run(std::deque<Job>& jobs, RedisConnection* redis);
    void refresh_when_due(RedisConnection* redis);
    void refresh(RedisConnection& redis);
    void take_player_numbers(RedisConnection& redis);
    void recover(RedisConnection& redis);
    void log(LogLevel level, std::string_view event, std::initializer_list<LogField> fields = {}) const;

    const RedisAddress m_Redis;
    const RedisTiming m_Timing;
    const std::string m_strFrontEnd;
    Owner& m_Owner;
    const LogEvent m_Log;
    std::atomic<bool> m_bAvailable = false;
    Clock::time_point m_NextRefresh;  // the worker's own
    std::string m_strRefusal;         // the worker's own: why Redis was last refused, logged once

    std::mutex m_QueueMutex;
    std::condition_variable m_JobReady;
    std::deque<Job> m_dqJobs;
    std::deque<Job> m_dqMessages;
    bool m_bStopping = false;

    std::mutex m_NumbersMutex;
    long long m_nNextPlayer = 0;
    long long m_nPlayerEnd = 0;

    std::thread m_Worker;
};

}  // namespace rooms
