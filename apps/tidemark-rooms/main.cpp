// tidemark-rooms: the online room service. Two tidemark instances pointed
// at it meet in its lobbies and play through its rooms.
#include "limit_options.h"
#include "operator_log.h"

#include "rooms/connection_limits.h"
#include "rooms/connector.h"
#include "rooms/memory_service.h"
#include "rooms/metrics.h"
#include "rooms/metrics_endpoint.h"
#include "rooms/redis/redis_connection.h"
#include "rooms/redis/redis_service.h"
#include "rooms/tcp_server.h"
#include "rooms/tls.h"
#include "rooms/types.h"
#include "rooms/websocket_server.h"

#include <CLI/CLI.hpp>
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using rooms::LogLevel;

// How long start-up waits for Redis to answer before it says it did not.
constexpr std::chrono::milliseconds kRedisProbeTimeout{1'000};

// Filled by main from the flags and the config file, then read by the start-up functions. An empty
// string or optional turns its feature off, so a port of 0 stays distinct from no WebSocket port
// at all.
struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = rooms::kDefaultPort;
    bool log = false;
    std::string logFile;        // empty: standard output
    std::string redis;          // empty: rooms in this process only
    std::string redisPasswordFile;
    std::string metrics;        // empty: no metrics endpoint
    std::string tlsCertificate; // both empty: no TLS
    std::string tlsKey;
    std::optional<std::uint16_t> webSocketPort;
    std::vector<std::string> allowedOrigins;
    LimitOptions limits;
};

// Thrown for a setting the server cannot start with; the text says why.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "HOST:PORT" with a port of 0-65535 (0 picks a free one).
rooms::Endpoint parse_listen_address(const std::string& flag, const std::string& text)
{
    // The last colon splits the text, so an address with colons of its own keeps them: "::1:9100"
    // gives host "::1" and port 9100.
    const std::size_t colon = text.rfind(':');
    unsigned port = 0;
    const char* end = text.data() + text.size();
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() ||
        std::from_chars(text.data() + colon + 1, end, port).ptr != end || port > 65'535)
        throw StartupError(flag + " wants ADDRESS:PORT, got '" + text + "'");
    return rooms::Endpoint{text.substr(0, colon), static_cast<std::uint16_t>(port)};
}

rooms::Endpoint parse_redis_address(const std::string& text)
{
    const auto redis = rooms::parse_endpoints(text);
    // The parser can return several endpoints and ones marked for TLS; the front end takes a
    // single plain one.
    if (!redis || redis->size() != 1 || redis->front().tls)
        throw StartupError("--redis wants HOST:PORT, got '" + text + "'");
    return redis->front();
}

// The first line of the file, without its line break.
std::string read_password(const std::string& path)
{
    std::ifstream file(path);
    std::string password;
    // getline also fails on a file with no bytes at all, which ends here; a file whose first line
    // is blank gets as far as the "is empty" message.
    if (!file || !std::getline(file, password))
        throw StartupError("cannot read the Redis password from " + path);
    // getline drops only the line feed, so a file with CRLF line ends would otherwise send the
    // carriage return as part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    // Further on an empty password means that none is set, and probe_redis would skip AUTH without
    // a word.
    if (password.empty())
        throw StartupError("the Redis password file " + path + " is empty");
    return password;
}

// Whether Redis answers, and accepts the password if there is one. A Redis
// that does not answer yet is no reason to refuse to start (the service
// keeps trying); a refused password is.
bool probe_redis(const rooms::Endpoint& redis, const std::string& password)
{
    const auto connection = rooms::RedisConnection::open(redis, kRedisProbeTimeout, kRedisProbeTimeout);
    if (!connection)
        return false;
    if (!password.empty()) {
        // AUTH comes before PING because a Redis that requires a password refuses other commands
        // until it has one.
        const rooms::RedisReply reply = connection->command({"AUTH", password});
        if (!reply)
            return false;
        // An error reply is still an answer, and waiting will not change it, so it stops start-up.
        // No reply at all returns false, and start-up goes on.
        if (rooms::is_error(reply.get()))
            throw StartupError("Redis at " + redis.host + ":" + std::to_string(redis.port) +
                               " refused the password: " + rooms::reply_text(*reply));
    }
    // Without a configured password, this is where a Redis that wants one shows it, by answering
    // PING with an error.
    const rooms::RedisReply pong = connection->command({"PING"});
    if (pong && rooms::is_error(pong.get()))
        throw StartupError("Redis at " + redis.host + ":" + std::to_string(redis.port) +
                           " refused the front end: " + rooms::reply_text(*pong));
    return pong != nullptr;
}

std::string address_text(const std::string& host, std::uint16_t port)
{
    return host + ":" + std::to_string(port);
}

bool tls_wanted(const ServerOptions& options)
{
    // The two differ exactly when one flag is given without the other; past this line, testing
    // either one tells about both.
    if (options.tlsCertificate.empty() != options.tlsKey.empty())
        throw StartupError("--tls-cert and --tls-key go together");
    return !options.tlsCertificate.empty();
}

// The room service and whether it takes players (Redis reachable).
struct RoomService {
    std::unique_ptr<rooms::SessionService> service;
    // Refers to the object that service owns, so it must not be called once that is gone. It is
    // empty for rooms kept in memory.
    rooms::MetricsEndpoint::Healthy healthy;
};

RoomService make_service(const ServerOptions& options, OperatorLog& log)
{
    // Without --log the service gets an empty function. The start-up, warning and shutdown lines
    // do not pass through it and are written either way.
    const rooms::Service::LogLine serviceLog =
        options.log ? rooms::Service::LogLine([&log](const std::string& line) { log.write(line); })
                    : rooms::Service::LogLine();
    // Returning here means that a --redis-password-file given without --redis is not even read.
    if (options.redis.empty())
        return {std::make_unique<rooms::MemoryService>(serviceLog), {}};
    const rooms::Endpoint redis = parse_redis_address(options.redis);
    const std::string password =
        options.redisPasswordFile.empty() ? std::string() : read_password(options.redisPasswordFile);
    // A refused password throws out of here; false means only that Redis gave no answer, which is
    // logged as a warning.
    const bool answered = probe_redis(redis, password);
    log.write(answered ? LogLevel::kInfo : LogLevel::kWarning, "redis",
              {{"address", address_text(redis.host, redis.port)}, {"answered", answered ? "yes" : "no"}});
    // One that may evict would drop rooms when its memory fills.
    if (const std::string refusal = rooms::redis_refusal({redis, password}, kRedisProbeTimeout); !refusal.empty())
        throw StartupError(refusal + " (redis-server --maxmemory-policy noeviction)");
    auto shared = std::make_unique<rooms::RedisService>(rooms::RedisAddress{redis, password}, serviceLog);
    // Taken before the move below leaves shared null. Moving a unique_ptr does not move the
    // object, so the reference in the lambda stays good for as long as the RoomService holds it.
    rooms::RedisService& front = *shared;
    return {std::move(shared), [&front] { return front.is_available(); }};
}

std::unique_ptr<rooms::MetricsEndpoint> start_metrics(const ServerOptions& options, const rooms::Metrics& metrics,
                                                      const RoomService& rooms, OperatorLog& log)
{
    if (options.metrics.empty())
        return nullptr;
    const rooms::Endpoint address = parse_listen_address("--metrics", options.metrics);
    std::unique_ptr<rooms::MetricsEndpoint> endpoint;
    try {
        endpoint = std::make_unique<rooms::MetricsEndpoint>(address, metrics, rooms.healthy);
    } catch (const std::exception& failure) {
        // Puts the flag's name before the message, so that the operator can tell which listener
        // failed.
        throw StartupError(std::string("--metrics: ") + failure.what());
    }
    // The port is asked of the endpoint because --metrics may give port 0, and then only the
    // endpoint knows the one it got.
    log.write(LogLevel::kInfo, "metrics", {{"address", address_text(address.host, endpoint->port())}});
    return endpoint;
}

std::shared_ptr<asio::ssl::context> server_tls(const ServerOptions& options)
{
    // A null context stands for plain TCP here, and serve logs TLS as off when it sees one.
    if (!tls_wanted(options))
        return nullptr;
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    rooms::configure_server_tls(context->native_handle(), options.tlsCertificate, options.tlsKey);
    return context;
}

std::unique_ptr<rooms::WebSocketServer> start_websocket(const ServerOptions& options, rooms::Service& service,
                                                        std::shared_ptr<rooms::ConnectionGate> gate,
                                                        rooms::Metrics& metrics)
{
    if (!options.webSocketPort)
        return nullptr;
    // The WebSocket listener shares the TCP listener's address and certificate files, and the gate
    // keeps its connections under the same caps. serve calls server_tls first, so a certificate
    // without its key has already been refused.
    rooms::WebSocketOptions webSocket{.bindAddress = options.bindAddress,
                                      .port = *options.webSocketPort,
                                      .allowedOrigins = options.allowedOrigins,
                                      .certificateFile = options.tlsCertificate,
                                      .keyFile = options.tlsKey,
                                      .heartbeat = rooms::Heartbeat{},
                                      .gate = std::move(gate)};
    try {
        return std::make_unique<rooms::WebSocketServer>(service, std::move(webSocket), &metrics);
    } catch (const std::exception& failure) {
        throw StartupError("cannot listen for WebSocket on " +
                           address_text(options.bindAddress, *options.webSocketPort) + ": " + failure.what());
    }
}

// One gate for every listener, so that the caps hold for the process.
std::shared_ptr<rooms::ConnectionGate> make_gate(const LimitOptions& options, OperatorLog& log)
{
    const rooms::ConnectionLimits limits = connection_limits(options);
    auto gate = rooms::ConnectionGate::make(limits);
    // The gate may allow less than was asked: 5000 asked and 1000 allowed gives a warning. The
    // default of 0 asks for no particular number, and 0 is never greater than the cap, so it gives
    // none.
    if (limits.maxConnections > gate->limits().maxConnections)
        log.write(LogLevel::kWarning, "connection_cap_lowered",
                  {{"asked", std::to_string(limits.maxConnections)},
                   {"allowed", std::to_string(gate->limits().maxConnections)},
                   {"reason", "open-file limit"}});
    return gate;
}

void log_listening(OperatorLog& log, const char* transport, const std::string& host, std::uint16_t port, bool tls)
{
    log.write(LogLevel::kInfo, "listening",
              {{"transport", transport}, {"address", address_text(host, port)}, {"tls", tls ? "on" : "off"}});
}

// SIGHUP: logrotate has moved the file; open a new one.
void await_hangup(asio::signal_set& hangup, OperatorLog& log, const std::string& file)
{
    // The handler keeps references to all three arguments, so they must live until io stops
    // running handlers. In serve they are a local and two objects that belong to main.
    hangup.async_wait([&hangup, &log, &file](std::error_code failure, int) {
        // asio reports a cancelled wait as an error; returning without a new wait ends the chain.
        if (failure)
            return;
        if (!log.reopen())
            log.write(LogLevel::kError, "log_reopen_failed", {{"file", file}});
        // async_wait answers one signal only, so it is armed again for the next SIGHUP, also after
        // a failed reopen. This does not nest: the call returns at once, and the handler runs
        // later from io.run().
        await_hangup(hangup, log, file);
    });
}

// Builds the service, then the listeners, then the signal handlers, and blocks until a stop
// signal. Locals are destroyed in reverse order, so their order here is a rule: the listeners go
// before the service they call, and the metrics they all point to go last. A failure during
// start-up leaves as an exception for main to print.
int serve(const ServerOptions& options, OperatorLog& log)
{
    rooms::Metrics metrics;
    // The local has the same name as the namespace. In rooms::X the name before the colons still
    // means the namespace, because lookup there passes over variables.
    const RoomService rooms = make_service(options, log);
    rooms::SessionService& service = *rooms.service;
    // Metrics and request limits are set before any listener exists, so no client is served
    // without them.
    service.set_metrics(&metrics);
    service.limit_requests(options.limits.requests);
    const std::shared_ptr<rooms::ConnectionGate> gate = make_gate(options.limits, log);
    // The count is taken when the callback runs, not now. It refers to the service, which outlives
    // the metrics endpoint declared below.
    metrics.set_rooms_open([&service] { return static_cast<double>(service.room_count()); });
    const std::unique_ptr<rooms::MetricsEndpoint> endpoint = start_metrics(options, metrics, rooms, log);

    // Called before the player listeners open, so wrong TLS settings stop start-up before anyone
    // can connect.
    const std::shared_ptr<asio::ssl::context> tls = server_tls(options);
    asio::io_context io;
    // An optional lets the server be built inside the try, where a failed bind gets a readable
    // message, and still be used after it.
    std::optional<rooms::TcpServer> server;
    try {
        server.emplace(io, service, options.bindAddress, options.port, rooms::Heartbeat{}, gate, tls, &metrics);
    } catch (const std::exception& failure) {
        throw StartupError("cannot listen on " + address_text(options.bindAddress, options.port) + ": " +
                           failure.what());
    }
    const std::unique_ptr<rooms::WebSocketServer> webSocket = start_websocket(options, service, gate, metrics);

    // SIGTERM: no new players; those here see their games end as when a
    // server goes away.
    asio::signal_set stopSignals(io, SIGINT, SIGTERM);
    // Captures the locals by reference, which holds because handlers run only inside io.run()
    // below, while this frame is alive.
    stopSignals.async_wait([&](std::error_code failure, int signal) {
        if (failure)
            return;
        // Logged before the listeners stop, so that the session count still includes the players
        // about to be cut off.
        log.write(LogLevel::kInfo, "stopping", {{"signal", signal == SIGTERM ? "TERM" : "INT"},
                                                {"sessions", std::to_string(service.session_count())}});
        if (webSocket)
            webSocket->stop();
        server->stop();
        // Comes last: it makes io.run() return, and handlers still waiting at that point are not
        // run.
        io.stop();
    });
    asio::signal_set hangup(io, SIGHUP);
    await_hangup(hangup, log, options.logFile);

    // Written only once every listener is open, with the port the server really has, which differs
    // from the option when that is 0.
    log_listening(log, "tcp", options.bindAddress, server->port(), tls != nullptr);
    if (webSocket)
        log_listening(log, "websocket", options.bindAddress, webSocket->port(), webSocket->tls());
    // The waiting signal handlers count as work for asio, so this does not return merely because
    // no client is connected.
    io.run();
    log.write(LogLevel::kInfo, "stopped", {});
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    CLI::App app{"tidemark-rooms: lobbies, rooms, matchmaking and room events for Tidemark's online play"};
    app.set_config("--config", "", "read any of these flags from FILE (one 'name = value' a line)");
    // A misspelt name in the config file is an error, so a limit that was meant to be set cannot
    // be dropped silently.
    app.allow_config_extras(CLI::config_extras_mode::error);
    app.add_option("--bind", options.bindAddress, "address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "TCP port to listen on (0 picks a free one)")->capture_default_str();
    app.add_flag("--log", options.log, "one line per connect, join, leave, disconnect and refusal");
    app.add_option("--log-file", options.logFile,
                   "write the log to FILE instead of standard output (reopened on SIGHUP)");
    app.add_option("--redis", options.redis,
                   "HOST:PORT of a Redis shared with other tidemark-rooms front ends (default: none, rooms stay in "
                   "this process)");
    app.add_option("--redis-password-file", options.redisPasswordFile,
                   "FILE whose first line is the password for Redis' AUTH");
    app.add_option("--metrics", options.metrics,
                   "ADDRESS:PORT to serve /metrics (Prometheus) and /healthz on (default: none)");
    // The pair serves the TCP and WebSocket listeners; the metrics endpoint is not given it.
    app.add_option("--tls-cert", options.tlsCertificate, "PEM certificate chain: the listeners speak TLS 1.2+ only");
    app.add_option("--tls-key", options.tlsKey, "PEM private key of --tls-cert (readable by its owner only)");
    app.add_option("--ws-port", options.webSocketPort,
                   "also listen for WebSocket (wss with --tls-cert) on this port (0 picks a free one)");
    app.add_option("--allow-origin", options.allowedOrigins,
                   "ORIGIN whose web pages may connect over WebSocket, e.g. https://play.example.org (repeat it; "
                   "* allows any)");
    add_limit_options(app, options.limits);
    app.set_version_flag("--version", "tidemark-rooms " TIDEMARK_VERSION);
    // The macro returns from main itself on a parse error, and also after --help and --version,
    // with the exit code CLI11 picks.
    CLI11_PARSE(app, argc, argv);

    try {
        // Created inside the try so that an exception from it is reported like any other, and
        // outside serve so that it outlives everything there that writes to it.
        OperatorLog log(options.logFile);
        return serve(options, log);
    } catch (const std::exception& failure) {
        // Goes to standard error rather than the operator log, which may be the very thing that
        // failed.
        std::cerr << "tidemark-rooms: " << failure.what() << "\n";
        return 1;
    }
}
