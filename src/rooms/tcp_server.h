#pragma once

#include "rooms/types.h"

#include <asio/io_context.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace asio::ssl {
class context;
}

namespace rooms {

class Metrics;
class Service;

// Hosts a Service over TCP, or TLS over TCP when given a server context:
// one session per connection. Runs on `io`, which the owner runs on one
// thread.
class TcpServer {
public:
    // Listens on `bindAddress`:`port` (0 picks a free port). Throws
    // std::system_error when the address cannot be used.
    // `metrics`, when given, must outlive the server.
    TcpServer(asio::io_context& io, Service& service, const std::string& bindAddress, std::uint16_t port,
              Heartbeat heartbeat = {}, std::shared_ptr<asio::ssl::context> tls = {}, Metrics* metrics = nullptr);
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
