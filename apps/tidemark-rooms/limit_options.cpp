/*
 * Ties the command-line flags to the fields of LimitOptions and turns the parsed result into the
 * limits the connection gate is made from. add_limit_options has to run before the parse and
 * connection_limits after it. CLI11 keeps references to the fields, so the options must outlive
 * the parse.
 */
#include "limit_options.h"

#include <chrono>

void add_limit_options(CLI::App& app, LimitOptions& options)
{
    // A reference, so that the flags write into the caller's options. The help shows as defaults
    // the values the fields hold at this moment.
    rooms::ConnectionLimits& connections = options.connections;
    app.add_option("--max-connections", connections.maxConnections,
                   "connections in all (0: the open-file limit less " +
                       std::to_string(rooms::kReservedDescriptors) + "; never more than that)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-connections-per-address", connections.maxPerAddress,
                   "connections from one address (0: no limit; behind a proxy, the proxy's address counts)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-queued-bytes", connections.maxQueuedBytes,
                   "bytes waiting to go out to all clients together before those furthest behind are dropped")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--max-queued-bytes-per-client", connections.maxQueuedBytesPerClient,
                   "bytes waiting to go out to one client before it is dropped")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--hello-timeout", options.helloTimeoutSeconds,
                   "seconds a new connection has to say hello before it is closed")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--request-rate", options.requests.perSecond,
                   "joins, creates and events per second one client may make in the long run")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--request-burst", options.requests.burst,
                   "requests a client may make at once; as many refused again and it is dropped")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 1e9));
}

rooms::ConnectionLimits connection_limits(const LimitOptions& options)
{
    rooms::ConnectionLimits limits = options.connections;
    // The flag is a double in seconds, so 2.5 becomes 2500 ms. The cast cuts off anything below a
    // millisecond. The helloTimeout inside options.connections is not touched by any flag and is
    // replaced here.
    limits.helloTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(options.helloTimeoutSeconds));
    return limits;
}
