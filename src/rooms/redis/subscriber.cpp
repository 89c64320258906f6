/*
 * Keeps one Redis subscription going on a thread of its own, handing string payloads to a callback
 * and opening a new connection when the old one ends. stop() and restart() act on that thread by
 * interrupting the connection, whose pointer they share with it under the mutex.
 */
#include "rooms/redis/subscriber.h"

#include <hiredis/hiredis.h>

#include <utility>

namespace rooms {

Subscriber::Subscriber(RedisAddress redis, RedisTiming timing, std::string channel, Take take, Lost lost)
    : m_Redis(std::move(redis)), m_Timing(timing), m_strChannel(std::move(channel)), m_Take(std::move(take)),
      m_Lost(std::move(lost))
{
}

Subscriber::~Subscriber()
{
    stop();
}

void Subscriber::start()
{
    m_Thread = std::thread([this] { listen(); });
}

void Subscriber::stop()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bStopping = true;
        if (m_pListening)
            m_pListening->interrupt();
    }
    m_Stopped.notify_all();
    // A second call, as when the destructor follows an explicit stop(), finds nothing to join. The
    // callbacks must not call this, since a thread cannot join itself.
    if (m_Thread.joinable())
        m_Thread.join();
}

void Subscriber::restart()
{
    const std::lock_guard lock(m_Mutex);
    m_bSubscribed = false;
    if (m_pListening)
        m_pListening->interrupt();
}

void Subscriber::listen()
{
    while (!stopping()) {
        std::unique_ptr<RedisConnection> redis =
            RedisConnection::open(m_Redis, m_Timing.commandTimeout, std::chrono::milliseconds(0));
        if (!redis) {
            wait_to_retry();
            continue;
        }
        {
            const std::lock_guard lock(m_Mutex);
            // Checked under the lock that publishes the pointer: stop() either finds a connection
            // to interrupt or has its flag seen here.
            if (m_bStopping)
                return;
            m_pListening = redis.get();
        }
        if (!is_error(redis->command({"SUBSCRIBE", m_strChannel}).get())) {
            m_bSubscribed = true;
            // The view handed to m_Take lasts only until the next reply replaces `message`.
            while (RedisReply message = redis->read())
                if (message->type == REDIS_REPLY_ARRAY && message->elements == 3 &&
                    reply_text(*message->element[0]) == "message" && message->element[2]->type == REDIS_REPLY_STRING)
                    m_Take(std::string_view(message->element[2]->str, message->element[2]->len));
        }
        m_bSubscribed = false;
        {
            // Cleared before the connection is destroyed at the end of this pass, so no
            // interrupt() reaches a dead object.
            const std::lock_guard lock(m_Mutex);
            m_pListening = nullptr;
        }
        if (!stopping())
            m_Lost();
    }
}

bool Subscriber::stopping()
{
    const std::lock_guard lock(m_Mutex);
    return m_bStopping;
}

void Subscriber::wait_to_retry()
{
    std::unique_lock lock(m_Mutex);
    m_Stopped.wait_for(lock, m_Timing.retry, [&] { return m_bStopping; });
}

}  // namespace rooms
