#pragma once

#include "rooms/redis/redis_connection.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// A front end's subscription to its own pub/sub channel, where other front
// ends send parcels for its players. Run by a thread of its own, which
// calls `take` for each message and `lost` when the subscription ends
// unasked, holding no lock of its own.
//
// Threads and locks: restart() and subscribed() from any thread, the
// service lock held or not. Lock order: service lock, then the
// subscriber's lock (a leaf).
namespace rooms {

class Subscriber {
public:
    using Take = std::function<void(std::string_view payload)>;
    using Lost = std::function<void()>;

    Subscriber(RedisAddress redis, RedisTiming timing, std::string channel, Take take, Lost lost);
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    void start();
    void stop();

    // True while messages are heard.
    bool subscribed() const { return m_bSubscribed; }
    // Drops the subscription, which starts again from a new connection: one
    // that only looks alive would lose what comes after a recovery.
    void restart();

private:
    void listen();
    bool stopping();
    void wait_to_retry();

    const RedisAddress m_Redis;
    const RedisTiming m_Timing;
    const std::string m_strChannel;
    const Take m_Take;
    const Lost m_Lost;
    std::atomic<bool> m_bSubscribed = false;

    std::mutex m_Mutex;
    std::condition_variable m_Stopped;
    bool m_bStopping = false;
    RedisConnection* m_pListening = nullptr;

    std::thread m_Thread;
};

}  // namespace rooms
