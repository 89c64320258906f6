#pragma once

#include "rooms/connector.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

// One blocking connection to Redis whose every wait is bounded: connecting,
// sending and reading give up after the time-out, and the connection is
// then broken for good (open a new one). Used by one thread at a time, but
// for interrupt(), which any thread may call.
namespace rooms {

struct RedisTiming {
    std::chrono::milliseconds commandTimeout{500};  // the longest any Redis call may take
    std::chrono::milliseconds liveness{3'000};      // a front end not heard of this long is dead
    std::chrono::milliseconds refresh{1'000};       // how often liveness is renewed and the dead looked for
    std::chrono::milliseconds retry{250};           // between attempts to reach Redis again
};

// Where a Redis is, and the password its AUTH wants (empty: none).
struct RedisAddress {
    RedisAddress(Endpoint endpoint, std::string password = {})
        : endpoint(std::move(endpoint)), password(std::move(password))
    {
    }
    Endpoint endpoint;
    std::string password;
};

struct ReplyDeleter {
    void operator()(redisReply* reply) const;
};
using RedisReply = std::unique_ptr<redisReply, ReplyDeleter>;

class RedisConnection {
public:
    // Null when Redis does not answer within `timeout`, or refuses the
    // address's password. A `timeout` of zero leaves reads unbounded (for a
    // subscriber, which waits for messages; keep-alive still notices a dead
    // peer).
    static std::unique_ptr<RedisConnection> open(const RedisAddress& address, std::chrono::milliseconds connectTimeout,
                                                 std::chrono::milliseconds readTimeout);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Sends one command and waits for its reply; null once the connection
    // is broken. A Redis error reply is a reply (type REDIS_REPLY_ERROR).
    RedisReply command(const std::vector<std::string_view>& arguments);
    // Queues a command; the next read() sends every queued command and
    // waits for the first reply (pipelining).
    void append(const std::vector<std::string_view>& arguments);
    // Waits for the next reply or pushed message; null once the connection
    // is broken.
    RedisReply read();
    bool broken() const;
    // Makes a read waiting on another thread return at once, broken.
    void interrupt();

private:
    explicit RedisConnection(redisContext* context) : m_pContext(context) {}

    redisContext* m_pContext;
};

// The text of a string or status reply, or of an integer reply in decimal.
std::string reply_text(const redisReply& reply);
bool is_error(const redisReply* reply);

}  // namespace rooms
