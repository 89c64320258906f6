#pragma once

#include "rooms/types.h"

#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace asio::ssl {
class context;
}

namespace rooms {

class ConnectionGate;
class Metrics;
class Service;

// The address's key in the connection gate (see connection_limits.h).
std::string address_key(const asio::ip::address& address);

// Hosts a Service over TCP, or TLS over TCP when given a server context:
// one session per connection. Runs on `io`, which the owner runs on one
// thread.
// A connection the gate turns away is told "the server is full" (over TLS
// once its handshake is done) and closed.
class TcpServer {
public:
    // Listens on `bindAddress`:`port` (0 picks a free port), admitting
    // connections through `gate` (null: one of its own with the default
    // limits). Throws std::system_error when the address cannot be used.
    // `metrics`, when given, must outlive the server.
    TcpServer(asio::io_context& io, Service& service, const std::string& bindAddress, std::uint16_t port,
              Heartbeat heartbeat = {}, std::shared_ptr<ConnectionGate> gate = nullptr,
              std::shared_ptr<asio::ssl::context> tls = {}, Metrics* metrics = nullptr);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    std::uint16_t port() const;
    bool tls() const;
    // Stops accepting and ends every connection; their players leave their
    // rooms. Call it on the io thread, or while `io` is not running.
    void stop();

    class Impl;

private:
    std::shared_ptr<Impl> m_pImpl;
};

}  // namespace rooms
