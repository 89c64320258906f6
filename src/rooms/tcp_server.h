#pragma once

#include "rooms/types.h"

#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rooms {

class ConnectionGate;
class Service;

// What connections are counted by per address: an IPv4 client reached
// through an IPv6 socket counts as itself, an IPv6 client by its /64 (the
// least a site is given), so that one host cannot pose as many.
std::string address_key(const asio::ip::address& address);

// Hosts a Service over TCP: one session per connection. Runs on `io`,
// which the owner runs on one thread.
class TcpServer {
public:
    // Listens on `bindAddress`:`port` (0 picks a free port), admitting
    // connections through `gate` (null: one of its own with the default
    // limits). Throws std::system_error when the address cannot be used.
    TcpServer(asio::io_context& io, Service& service, const std::string& bindAddress, std::uint16_t port,
              Heartbeat heartbeat = {}, std::shared_ptr<ConnectionGate> gate = nullptr);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    std::uint16_t port() const;
    // Stops accepting and ends every connection; their players leave their
    // rooms. Call it on the io thread, or while `io` is not running.
    void stop();

    class Impl;

private:
    std::shared_ptr<Impl> m_pImpl;
};

}  // namespace rooms
