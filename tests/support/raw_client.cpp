#include "raw_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>

namespace test_support {

namespace {

constexpr const char* kRawAppId = "3b8f2a61-5c4d-4e7a-9f10-c2d6e8a4b7f3";
constexpr const char* kRawAppVersion = "1.0.0";

}  // namespace

RawClient::RawClient(std::uint16_t port, const Options& options) : m_Patience(options.patience)
{
    m_Socket.open(asio::ip::tcp::v4());
    // Set before connecting, because TCP settles its window scaling during the handshake.
    if (options.receiveBufferBytes > 0)
        m_Socket.set_option(asio::socket_base::receive_buffer_size(options.receiveBufferBytes));
    if (!options.sourceAddress.empty())
        m_Socket.bind({asio::ip::make_address(options.sourceAddress), 0});
    m_Socket.connect({asio::ip::make_address("127.0.0.1"), port});
}

// asio's blocking reads wait on their own past any receive time-out of the
// socket's, so each read waits here first.
std::size_t RawClient::read_some(asio::mutable_buffer buffer, Clock::time_point deadline, std::error_code& failure)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{m_Socket.native_handle(), POLLIN, 0};
    // The count is cut to whole milliseconds, so 0.7 ms left counts as 0 and times out. Testing it
    // first also matters because poll() takes a negative time-out as no limit.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        failure = asio::error::timed_out;
        return 0;
    }
    return m_Socket.read_some(buffer, failure);
}

bool RawClient::read_exactly(asio::mutable_buffer buffer, Clock::time_point deadline)
{
    while (buffer.size() > 0) {
        std::error_code failure;
        const std::size_t got = read_some(buffer, deadline, failure);
        if (failure)
            return false;
        // Moves the start forward and shrinks the rest: 10 bytes wanted and 4 read leave 6 for the
        // next round.
        buffer += got;
    }
    return true;
}

void RawClient::send_bytes(const std::vector<std::uint8_t>& bytes)
{
    asio::write(m_Socket, asio::buffer(bytes));
}

void RawClient::send(const rooms::ClientMessage& message)
{
    send_bytes(rooms::encode_frame(message));
}

std::optional<rooms::ServerMessage> RawClient::receive()
{
    // Header and body share this deadline, so a frame that trickles in cannot stretch the wait.
    const Clock::time_point deadline = Clock::now() + m_Patience;
    std::array<std::uint8_t, rooms::kFrameHeaderBytes> header{};
    if (!read_exactly(asio::buffer(header), deadline))
        return std::nullopt;
    const auto length = rooms::read_frame_length(header);
    if (!length)
        return std::nullopt;
    std::vector<std::uint8_t> body(*length);
    if (!read_exactly(asio::buffer(body), deadline))
        return std::nullopt;
    return rooms::decode_server_message(body);
}

bool RawClient::closed_by_service()
{
    const Clock::time_point deadline = Clock::now() + m_Patience;
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        std::error_code failure;
        read_some(asio::buffer(buffer), deadline, failure);
        // A time-out also lands here and gives false; only an end of stream or a reset counts as
        // closed.
        if (failure)
            return failure == asio::error::eof || failure == asio::error::connection_reset;
    }
}

int RawClient::identify(const std::string& userName)
{
    send(rooms::Hello{kRawAppId, kRawAppVersion, "1", userName});
    // Only the first answer is looked at; a different message, or none, gives 0.
    const auto welcome = receive();
    return welcome && std::holds_alternative<rooms::Welcome>(*welcome)
               ? std::get<rooms::Welcome>(*welcome).playerNumber
               : 0;
}

}  // namespace test_support
