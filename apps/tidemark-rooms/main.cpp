// tidemark-rooms: the online room service. Two tidemark instances pointed
// at it meet in its lobbies and play through its rooms.
#include "limit_options.h"

#include "rooms/connection_limits.h"
#include "rooms/connector.h"
#include "rooms/memory_service.h"
#include "rooms/redis/redis_service.h"
#include "rooms/tcp_server.h"
#include "rooms/types.h"

#include <CLI/CLI.hpp>
#include <asio.hpp>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

// How long the start waits for Redis to say whether it may hold rooms.
constexpr std::chrono::milliseconds kRedisPatience{2'000};

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = rooms::kDefaultPort;
    bool log = false;
    std::string redis;  // empty: rooms in this process only
    LimitOptions limits;
};

void print_line(const std::string& line)
{
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    CLI::App app{"tidemark-rooms: lobbies, rooms, matchmaking and room events for Tidemark's online play"};
    app.add_option("--bind", options.bindAddress, "address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "TCP port to listen on (0 picks a free one)")->capture_default_str();
    app.add_flag("--log", options.log, "one line per connect, join, leave, disconnect and error on standard output");
    app.add_option("--redis", options.redis,
                   "HOST:PORT of a Redis shared with other tidemark-rooms front ends (default: none, rooms stay in "
                   "this process)");
    add_limit_options(app, options.limits);
    app.set_version_flag("--version", "tidemark-rooms " TIDEMARK_VERSION);
    CLI11_PARSE(app, argc, argv);

    const rooms::Service::LogLine log = options.log ? rooms::Service::LogLine(print_line) : rooms::Service::LogLine();
    std::unique_ptr<rooms::SessionService> service;
    if (options.redis.empty()) {
        service = std::make_unique<rooms::MemoryService>(log);
    } else {
        const auto redis = rooms::parse_endpoints(options.redis);
        if (!redis || redis->size() != 1) {
            std::cerr << "tidemark-rooms: --redis wants HOST:PORT, got '" << options.redis << "'\n";
            return 1;
        }
        if (const std::string refusal = rooms::redis_refusal(redis->front(), kRedisPatience); !refusal.empty()) {
            std::cerr << "tidemark-rooms: " << refusal << " (redis-server --maxmemory-policy noeviction)\n";
            return 1;
        }
        service = std::make_unique<rooms::RedisService>(redis->front(), log);
    }
    service->limit_requests(options.limits.requests);
    const rooms::ConnectionLimits limits = connection_limits(options.limits);
    const auto gate = rooms::ConnectionGate::make(limits);
    if (limits.maxConnections > gate->limits().maxConnections)
        std::cerr << "tidemark-rooms: the open-file limit allows " << gate->limits().maxConnections
                  << " connections, not " << limits.maxConnections << "\n";
    asio::io_context io;
    std::optional<rooms::TcpServer> server;
    try {
        server.emplace(io, *service, options.bindAddress, options.port, rooms::Heartbeat{}, gate);
    } catch (const std::exception& failure) {
        std::cerr << "tidemark-rooms: cannot listen on " << options.bindAddress << ":" << options.port << ": "
                  << failure.what() << "\n";
        return 1;
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](std::error_code, int) {
        server->stop();
        io.stop();
    });
    print_line("listening on " + options.bindAddress + ":" + std::to_string(server->port()));
    io.run();
    return 0;
}
