/*
 * Wraps one blocking hiredis context so that callers deal in owned replies and null instead of
 * error codes. open() connects, sets the time-outs and authenticates before it hands the
 * connection out. A caller then uses command() for one round trip, or append() for several
 * commands followed by one read() for each. The first failure stays in the context, and from then
 * on command() and read() return null.
 */
#include "rooms/redis/redis_connection.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>


namespace rooms {
namespace {

// Whole seconds plus the rest in microseconds: 1,500 ms becomes 1 s and 500,000 µs.
timeval to_timeval(std::chrono::milliseconds duration)
{
    const auto count = duration.count();
    return timeval{static_cast<time_t>(count / 1000), static_cast<suseconds_t>((count % 1000) * 1000)};
}

// The pointers refer to the caller's text, which hiredis copies during the call; the lengths let
// arguments contain zero bytes.
void split(const std::vector<std::string_view>& arguments, std::vector<const char*>& pointers,
           std::vector<std::size_t>& lengths)
{
    for (const std::string_view argument : arguments) {
        pointers.push_back(argument.data());
        lengths.push_back(argument.size());
    }
}

}  // namespace

void ReplyDeleter::operator()(redisReply* reply) const
{
    freeReplyObject(reply);
}

std::unique_ptr<RedisConnection> RedisConnection::open(const RedisAddress& address,
                                                       std::chrono::milliseconds connectTimeout,
                                                       std::chrono::milliseconds readTimeout)
{
    const Endpoint& endpoint = address.endpoint;
    redisContext* context = redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, to_timeval(connectTimeout));
    if (context == nullptr)
        return nullptr;
    // Owning the context from here on means that the early returns below free it too.
    std::unique_ptr<RedisConnection> connection(new RedisConnection(context));
    if (context->err != 0)
        return nullptr;
    redisEnableKeepAlive(context);
    if (readTimeout.count() > 0 && redisSetTimeout(context, to_timeval(readTimeout)) != REDIS_OK)
        return nullptr;
    if (!address.password.empty()) {
        const RedisReply reply = connection->command({"AUTH", address.password});
        if (!reply || is_error(reply.get()))
            return nullptr;
    }
    return connection;
}

RedisConnection::~RedisConnection()
{
    redisFree(m_pContext);
}

// Expects no appended command with its reply still unread, as hiredis would return that older
// reply instead.
RedisReply RedisConnection::command(const std::vector<std::string_view>& arguments)
{
    if (broken())
        return nullptr;
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    split(arguments, pointers, lengths);
    return RedisReply(static_cast<redisReply*>(
        redisCommandArgv(m_pContext, static_cast<int>(arguments.size()), pointers.data(), lengths.data())));
}

void RedisConnection::append(const std::vector<std::string_view>& arguments)
{
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    split(arguments, pointers, lengths);
    redisAppendCommandArgv(m_pContext, static_cast<int>(arguments.size()), pointers.data(), lengths.data());
}

RedisReply RedisConnection::read()
{
    if (broken())
        return nullptr;
    void* reply = nullptr;
    if (redisGetReply(m_pContext, &reply) != REDIS_OK)
        return nullptr;
    return RedisReply(static_cast<redisReply*>(reply));
}

bool RedisConnection::broken() const
{
    return m_pContext->err != 0;
}

// Shutting down wakes a blocked read but leaves the descriptor open for the destructor; the caller
// must keep this object alive meanwhile.
void RedisConnection::interrupt()
{
    ::shutdown(m_pContext->fd, SHUT_RDWR);
}

std::string reply_text(const redisReply& reply)
{
    if (reply.type == REDIS_REPLY_INTEGER)
        return std::to_string(reply.integer);
    if (reply.str == nullptr)
        return {};
    return std::string(reply.str, reply.len);
}

// Null counts as an error, so one test covers a lost connection and a refusal.
bool is_error(const redisReply* reply)
{
    return reply == nullptr || reply->type == REDIS_REPLY_ERROR;
}

}  // namespace rooms
