#pragma once

#include "rooms/connector.h"
#include "rooms/service.h"
#include "rooms/session_service.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// The room service of one front end among several sharing one Redis:
// lobbies, rooms, their properties and who is in them live in Redis, so
// players on different front ends meet. Room changes are Lua scripts, run
// atomically. Room events and notices for a player on another front end go
// to that front end's own pub/sub channel, over the one connection this
// front end publishes on, so they arrive in the order they were sent.
namespace rooms {

struct RedisTiming {
    std::chrono::milliseconds commandTimeout{500};  // the longest any Redis call may take
    std::chrono::milliseconds liveness{3'000};      // a front end not heard of this long is dead
    std::chrono::milliseconds refresh{1'000};       // how often liveness is renewed and the dead looked for
    std::chrono::milliseconds retry{250};           // between attempts to reach Redis again
};

// Safe to call from any thread; no call waits for Redis. While Redis cannot
// be reached, joins are refused with kConnectFailed, rooms whose players
// are all on this front end carry on, and players of rooms shared with
// another front end see those players leave.
class RedisService final : public Service {
public:
    RedisService(Endpoint redis, LogLine log = {}, RedisTiming timing = {},
                 RandomSource random = fresh_random());
    // Ends its work with Redis after what is queued has gone out.
    ~RedisService() override;
    RedisService(const RedisService&) = delete;
    RedisService& operator=(const RedisService&) = delete;

    int open_session(Outlet& outlet) override;
    bool receive(int session, const ClientMessage& message) override;
    void close_session(int session, std::string_view reason) override;
    std::size_t session_count() const override;
    std::size_t room_count() const override;

    // True while this front end is registered and both of its connections
    // to Redis are up: joins are taken.
    bool is_available() const;

    class Impl;

private:
    std::shared_ptr<Impl> m_pImpl;
};

}  // namespace rooms
