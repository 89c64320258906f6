#pragma once

#include "rooms/connector.h"
#include "rooms/redis/redis_connection.h"
#include "rooms/session_service.h"

// The room service of one front end among several sharing one Redis:
// lobbies, rooms, their properties and who is in them live in Redis, so
// players on different front ends meet. Room changes are Lua scripts, run
// atomically. Room events and notices for a player on another front end go
// to that front end's own pub/sub channel, over the one connection this
// front end publishes on, so they arrive in the order they were sent.
namespace rooms {

// Safe to call from any thread; no call waits for Redis. While Redis cannot
// be reached, joins are refused with kConnectFailed, rooms whose players
// are all on this front end carry on, and players of rooms shared with
// another front end see those players leave.
class RedisService final : public SessionService {
public:
    RedisService(RedisAddress redis, LogLine log = {}, RedisTiming timing = {}, RandomSource random = fresh_random());

    // True while this front end is registered and both of its connections
    // to Redis are up: joins are taken.
    bool is_available() const { return store().available(); }
};

// Why `redis` may not hold a front end's rooms, for refusing to start;
// empty when it may, or when it does not answer within `patience` (a front
// end then waits for it, and checks again before it takes joins).
std::string redis_refusal(const RedisAddress& redis, std::chrono::milliseconds patience);

}  // namespace rooms
