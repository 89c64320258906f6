#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/services/http.h"

namespace engine {

// The answer to a request that got no response at all.
inline HttpResponse unanswered(const std::string& url)
{
    HttpResponse response;
    response.url = url;
    return response;
}

// Hands finished requests to the main thread for one HTTP client and keeps
// its pending count. Shared with the queued answers, so an answer that is
// drained after its client has gone finds it abandoned and is dropped.
class HttpDeliveries {
public:
    // Counts a request from the moment it is sent.
    void begin() { ++m_nPending; }
    // Queues `done(response)` for the main thread and logs it there. Call
    // exactly once per begin(), from any thread.
    static void deliver(const std::shared_ptr<HttpDeliveries>& self, HttpCallback done, HttpResponse response);
    int pending() const { return m_nPending; }
    // From now on no queued answer reaches its callback.
    void abandon() { m_bAbandoned = true; }

private:
    std::atomic<int> m_nPending = 0;
    std::atomic<bool> m_bAbandoned = false;
};

}  // namespace engine
