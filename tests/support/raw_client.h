#pragma once

#include "rooms/protocol.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// A hand-driven connection to a room service that sends whatever bytes its
// user wants and reads only when told, blocking with a time-out.
class RawClient {
public:
    struct Options {
        std::string sourceAddress;       // empty: the system's choice
        int receiveBufferBytes = 0;      // 0: the system's default
        std::chrono::milliseconds patience{3'000};
    };

    RawClient(std::uint16_t port, const Options& options);
    explicit RawClient(std::uint16_t port) : RawClient(port, Options{}) {}

    void send_bytes(const std::vector<std::uint8_t>& bytes);
    void send(const rooms::ClientMessage& message);

    // The next message, or nullopt when the service closed the connection,
    // sent something undecodable, or it did not all come within the patience.
    std::optional<rooms::ServerMessage> receive();
    // True when the service has closed the connection within the patience
    // (answers before the close are skipped).
    bool closed_by_service();
    // Says hello and returns the number the service gave (0: none).
    int identify(const std::string& userName = "raw");

private:
    using Clock = std::chrono::steady_clock;
    std::size_t read_some(asio::mutable_buffer buffer, Clock::time_point deadline, std::error_code& failure);
    bool read_exactly(asio::mutable_buffer buffer, Clock::time_point deadline);

    std::chrono::milliseconds m_Patience;
    asio::io_context m_Io;
    asio::ip::tcp::socket m_Socket{m_Io};
};

}  // namespace test_support
