#include "scratch_redis.h"

#include "rooms/redis/redis_connection.h"

#include <unistd.h>

#include <thread>

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPingTimeout{200};
constexpr std::chrono::milliseconds kRetryDelay{10};

bool answers_ping(const rooms::Endpoint& redis)
{
    const auto connection = rooms::RedisConnection::open(redis, kPingTimeout, kPingTimeout);
    return connection && !rooms::is_error(connection->command({"PING"}).get());
}

}  // namespace

bool ScratchRedis::installed(const std::string& program)
{
    return access(program.c_str(), X_OK) == 0;
}

ScratchRedis::ScratchRedis(std::string program, std::vector<std::string> extra)
    : m_strProgram(std::move(program)), m_vExtra(std::move(extra)), m_nPort(free_port())
{
    start();
}

bool ScratchRedis::start(std::chrono::milliseconds patience)
{
    std::vector<std::string> arguments{"--port", std::to_string(m_nPort), "--bind", "127.0.0.1", "--dir",
                                       m_Directory.path(), "--save", "", "--appendonly", "no", "--daemonize", "no"};
    arguments.insert(arguments.end(), m_vExtra.begin(), m_vExtra.end());
    m_pProcess.reset();
    m_pProcess = std::make_unique<ChildProcess>(m_strProgram, std::move(arguments));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!answers_ping(endpoint())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kRetryDelay);
    }
    return true;
}

void ScratchRedis::stop()
{
    m_pProcess.reset();
}

void ScratchRedis::flush() const
{
    const auto connection = rooms::RedisConnection::open(endpoint(), 1s, 1s);
    if (connection)
        connection->command({"FLUSHALL"});
}

}  // namespace test_support
