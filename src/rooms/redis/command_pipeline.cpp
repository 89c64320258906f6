#include "rooms/redis/command_pipeline.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace rooms {
namespace {

// Player numbers are unique across front ends: each takes a block of them
// from Redis and hands them out without asking again.
constexpr long long kPlayerBlock = 65'536;
constexpr long long kPlayerBlockLow = kPlayerBlock / 8;
// Commands sent before their replies are read.
constexpr std::size_t kBatchCommands = 256;
// Queued jobs a batch takes at most: a script may take a few hundred
// microseconds in Redis, and a message waits for the batch before it.
constexpr std::size_t kBatchJobs = 16;

RedisReply call(RedisConnection& redis, const redis_calls::Command& command)
{
    return redis.command({command.begin(), command.end()});
}

}  // namespace

CommandPipeline::CommandPipeline(RedisAddress redis, RedisTiming timing, std::string frontEnd, Owner& owner, LogEvent log)
    : m_Redis(std::move(redis)), m_Timing(timing), m_strFrontEnd(std::move(frontEnd)), m_Owner(owner),
      m_Log(std::move(log))
{
}

CommandPipeline::~CommandPipeline()
{
    stop();
}

void CommandPipeline::start()
{
    m_Worker = std::thread([this] { work(); });
}

void CommandPipeline::stop()
{
    {
        const std::lock_guard lock(m_QueueMutex);
        m_bStopping = true;
    }
    m_JobReady.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

void CommandPipeline::queue(redis_calls::Command command, Done done)
{
    enqueue(m_dqJobs, {std::move(command), std::move(done)});
}

void CommandPipeline::queue_message(redis_calls::Command command, Done done)
{
    enqueue(m_dqMessages, {std::move(command), std::move(done)});
}

// The worker sleeps only on empty queues: one wake-up per batch.
void CommandPipeline::enqueue(std::deque<Job>& queue, Job job)
{
    bool wasIdle = false;
    {
        const std::lock_guard lock(m_QueueMutex);
        wasIdle = m_dqJobs.empty() && m_dqMessages.empty();
        queue.push_back(std::move(job));
    }
    if (wasIdle)
        m_JobReady.notify_all();
}

// Every waiting message, then the oldest jobs; the queue lock held.
std::deque<CommandPipeline::Job> CommandPipeline::next_batch()
{
    std::deque<Job> batch;
    batch.swap(m_dqMessages);
    const auto jobsEnd = m_dqJobs.begin() + static_cast<std::ptrdiff_t>(std::min(m_dqJobs.size(), kBatchJobs));
    std::move(m_dqJobs.begin(), jobsEnd, std::back_inserter(batch));
    m_dqJobs.erase(m_dqJobs.begin(), jobsEnd);
    return batch;
}

std::optional<int> CommandPipeline::take_player_number()
{
    const std::lock_guard lock(m_NumbersMutex);
    if (m_nNextPlayer >= m_nPlayerEnd)
        return std::nullopt;
    return static_cast<int>(m_nNextPlayer++);
}

void CommandPipeline::work()
{
    std::unique_ptr<RedisConnection> redis;
    for (;;) {
        if (!redis || redis->broken()) {
            if (redis)
                m_Owner.redis_lost();
            redis = RedisConnection::open(m_Redis, m_Timing.commandTimeout, m_Timing.commandTimeout);
        }
        if (redis && !m_bAvailable && m_Owner.ready_to_recover())
            recover(*redis);
        std::deque<Job> jobs;
        {
            std::unique_lock lock(m_QueueMutex);
            const auto wake = redis && m_bAvailable ? m_NextRefresh : Clock::now() + m_Timing.retry;
            const auto idle = [&] { return m_dqJobs.empty() && m_dqMessages.empty(); };
            m_JobReady.wait_until(lock, wake, [&] { return m_bStopping || !idle(); });
            if (m_bStopping && idle())
                break;
            jobs = next_batch();
        }
        run(jobs, redis.get());
        refresh_when_due(redis.get());
    }
    // Going away on purpose: others need not wait for the time-out.
    if (redis && m_bAvailable)
        call(*redis, redis_calls::farewell_command(m_strFrontEnd));
}

// One round trip for many players' requests, replies handled in order.
// However long the queue, liveness is renewed on time.
void CommandPipeline::run(std::deque<Job>& jobs, RedisConnection* redis)
{
    for (std::size_t start = 0; start < jobs.size(); start += kBatchCommands) {
        const std::size_t end = std::min(jobs.size(), start + kBatchCommands);
        const bool sent = redis && !redis->broken();
        for (std::size_t i = start; sent && i < end; ++i)
            redis->append({jobs[i].command.begin(), jobs[i].command.end()});
        const Clock::time_point sentAt = Clock::now();
        for (std::size_t i = start; i < end; ++i) {
            RedisReply reply = sent ? redis->read() : nullptr;
            if (sent && !reply)
                m_Owner.redis_lost();
            if (reply && i == start)
                m_Owner.round_trip(Clock::now() - sentAt);
            if (jobs[i].done)
                jobs[i].done(std::move(reply));
        }
        refresh_when_due(redis);
    }
}

void CommandPipeline::refresh_when_due(RedisConnection* redis)
{
    if (!redis || redis->broken() || !m_bAvailable || Clock::now() < m_NextRefresh)
        return;
    refresh(*redis);
    m_NextRefresh = Clock::now() + m_Timing.refresh;
}

void CommandPipeline::refresh(RedisConnection& redis)
{
    // Timed too: the renewals give the round trip even while no one plays.
    const Clock::time_point sentAt = Clock::now();
    const RedisReply alive = call(redis, redis_calls::refresh_command(m_strFrontEnd, m_Timing.liveness));
    if (alive)
        m_Owner.round_trip(Clock::now() - sentAt);
    if (!redis_calls::read_refresh(alive.get())) {
        if (alive && m_bAvailable)
            log(LogLevel::kWarning, "taken_for_dead");
        m_Owner.redis_lost();
        return;
    }
    take_player_numbers(redis);
    const auto reaped = redis_calls::read_reap(call(redis, redis_calls::reap_command(m_strFrontEnd)).get());
    if (!reaped)
        return;
    m_Owner.rooms_dropped(reaped->droppedRooms);
    for (const redis_calls::Burial& burial : reaped->burials) {
        log(LogLevel::kInfo, "front_end_gone", {{"player", std::to_string(burial.player)}});
        m_Owner.announce_leave(burial.roomKey, burial.player, burial.leave);
    }
}

void CommandPipeline::take_player_numbers(RedisConnection& redis)
{
    {
        const std::lock_guard lock(m_NumbersMutex);
        if (m_nPlayerEnd - m_nNextPlayer > kPlayerBlockLow)
            return;
    }
    const std::optional<long long> last =
        redis_calls::read_player_block(call(redis, redis_calls::player_block_command(kPlayerBlock)).get());
    if (!last)
        return;
    const std::lock_guard lock(m_NumbersMutex);
    m_nNextPlayer = *last - kPlayerBlock + 1;
    m_nPlayerEnd = *last + 1;
}

// Checks that Redis keeps what it is given, registers this front end again and takes out of Redis rooms the players
// here that no longer count as in them.
void CommandPipeline::recover(RedisConnection& redis)
{
    const std::string refusal = redis_calls::eviction_refusal(call(redis, redis_calls::memory_info_command()).get());
    if (redis.broken())
        return;
    if (refusal != m_strRefusal && !refusal.empty())
        log(LogLevel::kError, "redis_refused", {{"reason", refusal}});
    m_strRefusal = refusal;
    if (!refusal.empty())
        return;
    long long highest = 0;
    {
        const std::lock_guard lock(m_NumbersMutex);
        highest = m_nPlayerEnd;
    }
    if (is_error(call(redis, redis_calls::enrol_command(m_strFrontEnd, m_Timing.liveness, highest)).get()))
        return;
    take_player_numbers(redis);
    const auto entries = redis_calls::read_placements(call(redis, redis_calls::placements_command(m_strFrontEnd)).get());
    if (!entries)
        return;
    for (const auto& [player, key] : *entries) {
        if (m_Owner.still_counts(player, key))
            continue;
        if (const auto outcome = redis_calls::read_leave(call(redis, redis_calls::leave_command(key, player)).get()))
            m_Owner.announce_leave(key, player, *outcome);
    }
    if (redis.broken())
        return;
    m_bAvailable = true;
    log(LogLevel::kInfo, "redis_available");
}

void CommandPipeline::log(LogLevel level, std::string_view event, std::initializer_list<LogField> fields) const
{
    if (m_Log)
        m_Log(level, event, fields);
}

}  // namespace rooms
