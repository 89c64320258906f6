/*
 * Runs a private redis-server as a child process and decides that it is ready by asking it for its
 * own process id. The constructor tries a new free port for each failed start, while a later
 * start() reuses the port already chosen. Stopping drops the child process object, whose
 * destructor kills and reaps the server.
 */
#include "scratch_redis.h"

#include "rooms/redis/redis_connection.h"

#include <unistd.h>

#include <thread>

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPingTimeout{200};
constexpr std::chrono::milliseconds kRetryDelay{10};
// A free port can be taken by another program before redis-server binds it.
constexpr int kPortAttempts = 5;

// Whether the redis-server of process `pid` answers at `redis`: another
// test's may answer there when ours could not bind the port.
bool answers_as(const rooms::Endpoint& redis, pid_t pid)
{
    const auto connection = rooms::RedisConnection::open(redis, kPingTimeout, kPingTimeout);
    const rooms::RedisReply info = connection ? connection->command({"INFO", "server"}) : nullptr;
    if (!info || rooms::is_error(info.get()))
        return false;
    // INFO lines end in "\r\n", so the characters on both sides pin the whole number: pid 12 does
    // not match "process_id:123".
    return rooms::reply_text(*info).find("\nprocess_id:" + std::to_string(pid) + "\r") != std::string::npos;
}

}  // namespace

bool ScratchRedis::installed(const std::string& program)
{
    return access(program.c_str(), X_OK) == 0;
}

ScratchRedis::ScratchRedis(std::string program, std::vector<std::string> extra)
    : m_strProgram(std::move(program)), m_vExtra(std::move(extra))
{
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        m_nPort = free_port();
        if (start())
            return;
    }
}

bool ScratchRedis::start(std::chrono::milliseconds patience)
{
    // Without daemonizing, the server stays the direct child, so the pid it reports is the one
    // start() compares with.
    std::vector<std::string> arguments{"--port", std::to_string(m_nPort), "--bind", "127.0.0.1", "--dir",
                                       m_Directory.path(), "--save", "", "--appendonly", "no", "--daemonize", "no"};
    arguments.insert(arguments.end(), m_vExtra.begin(), m_vExtra.end());
    // The old server must be gone before the new one is forked. The assignment alone would build
    // the new process first, while the old one still held the port.
    m_pProcess.reset();
    m_pProcess = std::make_unique<ChildProcess>(m_strProgram, std::move(arguments));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!answers_as(endpoint(), m_pProcess->pid())) {
        // A patience of 0 only polls; an exit status such as 1 ends the wait early, while -1 keeps
        // it going until the deadline.
        const bool bEnded = m_pProcess->exit_status(std::chrono::milliseconds(0)) >= 0;
        if (bEnded || std::chrono::steady_clock::now() > deadline)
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
