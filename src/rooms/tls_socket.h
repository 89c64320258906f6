#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>

#include <system_error>

namespace rooms {

// TLS over one TCP connection, as the framed channel wants its streams:
// close() ends the connection at once (no close_notify exchange, which a
// vanished peer would never answer).
class TlsSocket : public asio::ssl::stream<asio::ip::tcp::socket> {
public:
    using asio::ssl::stream<asio::ip::tcp::socket>::stream;

    void close(std::error_code& failure) { lowest_layer().close(failure); }
};

}  // namespace rooms
