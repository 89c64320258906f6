#include "rooms/tcp_server.h"

#include "rooms/connection_limits.h"
#include "rooms/framed_channel.h"
#include "rooms/protocol.h"
#include "rooms/service.h"

#include <asio.hpp>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace rooms {
namespace {

// How long to wait before accepting again after a refused accept (for
// example when the process is out of file descriptors).
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// Why a connection's player left, as the log says.
const char* end_reason(ChannelEnd end)
{
    switch (end) {
    case ChannelEnd::Closed: return "closed";
    case ChannelEnd::Drained: return "drained";
    case ChannelEnd::Unreachable: return "unreachable";
    case ChannelEnd::PeerGone: return "connection closed";
    case ChannelEnd::BadLength: return "bad frame length";
    case ChannelEnd::Malformed: return "malformed frame";
    case ChannelEnd::Silent: return "heartbeat timeout";
    case ChannelEnd::Overrun: return "not reading";
    }
    return "closed";
}

std::string source_address(const asio::ip::tcp::socket& socket)
{
    std::error_code failure;
    const asio::ip::address address = socket.remote_endpoint(failure).address();
    return failure ? std::string() : address_key(address);
}

// A connection the gate turned away hears why, if its socket takes the
// answer at once, and is closed; it never waits for a read.
void turn_away(asio::ip::tcp::socket& socket)
{
    static const std::vector<std::uint8_t> kFull =
        encode_frame(ServerMessage(Welcome{error::kConnectFailed, 0, "the server is full"}));
    std::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(kFull), ignored);
    socket.close(ignored);
}

}  // namespace

std::string address_key(const asio::ip::address& address)
{
    constexpr std::size_t kHostBytes = 8;
    if (address.is_v4())
        return address.to_string();
    const asio::ip::address_v6 v6 = address.to_v6();
    if (v6.is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    std::fill(bytes.end() - kHostBytes, bytes.end(), 0);
    return asio::ip::make_address_v6(bytes).to_string() + "/64";
}

class ServerSession;

class TcpServer::Impl : public std::enable_shared_from_this<TcpServer::Impl> {
public:
    Impl(asio::io_context& io, Service& service, const asio::ip::tcp::endpoint& endpoint, Heartbeat heartbeat,
         std::shared_ptr<ConnectionGate> gate)
        : m_Io(io), m_Service(service), m_Acceptor(io, endpoint), m_nPort(m_Acceptor.local_endpoint().port()),
          m_Heartbeat(heartbeat), m_pGate(gate ? std::move(gate) : ConnectionGate::make())
    {
    }

    void accept_next();
    void forget(const std::shared_ptr<ServerSession>& session) { m_Sessions.erase(session); }
    void stop();

    asio::io_context& m_Io;
    Service& m_Service;
    asio::ip::tcp::acceptor m_Acceptor;
    std::uint16_t m_nPort = 0;
    asio::steady_timer m_RetryTimer{m_Io};
    Heartbeat m_Heartbeat;
    std::shared_ptr<ConnectionGate> m_pGate;
    std::set<std::shared_ptr<ServerSession>> m_Sessions;
    bool m_bStopped = false;
};

// One connection: frames in, checked and decoded, to the service; the
// service's answers out in order. A client that sends nothing, not even a
// ping, for the time-out has vanished: it leaves its room as if it had
// closed the connection.
class ServerSession final : public Outlet, public FramedChannel<ServerSession, asio::ip::tcp::socket> {
public:
    ServerSession(asio::ip::tcp::socket socket, std::shared_ptr<TcpServer::Impl> owner,
                  ConnectionGate::Admission admission)
        : FramedChannel(rules(*owner), std::move(socket)), m_pOwner(std::move(owner)), m_Owner(*m_pOwner),
          m_Admission(std::move(admission))
    {
    }

    void start()
    {
        std::error_code ignored;
        stream().set_option(asio::ip::tcp::no_delay(true), ignored);
        m_nNumber = m_Owner.m_Service.open_session(*this);
        m_bInService = true;
        start_heartbeat();
        open();
    }

    // Called by the service under its lock: hand the frame to the io thread.
    void deliver(const ServerMessage& message) override
    {
        asio::post(m_Owner.m_Io, [self = shared_from_this(), frame = encode_frame(message)]() mutable {
            self->queue_frame(std::move(frame));
        });
    }

    // Ends the connection now; the player leaves its room (if it has not yet).
    void finish(const std::string& reason)
    {
        leave_service(reason);
        end(ChannelEnd::Closed);
    }

private:
    friend class FramedChannel<ServerSession, asio::ip::tcp::socket>;

    static ChannelRules rules(const TcpServer::Impl& owner)
    {
        const ConnectionLimits& limits = owner.m_pGate->limits();
        const auto timeout = owner.m_Heartbeat.timeout;
        return ChannelRules{std::min(timeout, limits.helloTimeout) / 4, timeout, {}, {},
                            limits.maxQueuedBytesPerClient, owner.m_pGate->queue_budget(), limits.helloTimeout};
    }

    ChannelReading take_frame(std::span<const std::uint8_t> body)
    {
        const std::optional<ClientMessage> message = decode_client_message(body);
        if (!message)
            return ChannelReading::Refused;
        if (m_Owner.m_Service.receive(m_nNumber, *message))
            return ChannelReading::More;
        // The answers already given go out before the connection closes.
        leave_service("protocol violation");
        drain();
        return ChannelReading::Stop;
    }

    void channel_ended(ChannelEnd end, ChannelState)
    {
        leave_service(end_reason(end));
        m_Owner.forget(shared_from_this());
    }

    void leave_service(const std::string& reason)
    {
        if (!m_bInService)
            return;
        m_bInService = false;
        m_Owner.m_Service.close_session(m_nNumber, reason);
    }

    std::shared_ptr<TcpServer::Impl> m_pOwner;
    TcpServer::Impl& m_Owner;
    ConnectionGate::Admission m_Admission;
    int m_nNumber = 0;
    bool m_bInService = false;
};

void TcpServer::Impl::accept_next()
{
    m_Acceptor.async_accept([self = shared_from_this()](std::error_code failure, asio::ip::tcp::socket socket) {
        if (self->m_bStopped)
            return;
        if (failure) {
            self->m_RetryTimer.expires_after(kAcceptRetryDelay);
            self->m_RetryTimer.async_wait([self](std::error_code waitFailure) {
                if (!waitFailure && !self->m_bStopped)
                    self->accept_next();
            });
            return;
        }
        std::optional<ConnectionGate::Admission> admission = self->m_pGate->admit(source_address(socket));
        if (!admission) {
            turn_away(socket);
            self->accept_next();
            return;
        }
        auto session = std::make_shared<ServerSession>(std::move(socket), self, std::move(*admission));
        self->m_Sessions.insert(session);
        session->start();
        self->accept_next();
    });
}

void TcpServer::Impl::stop()
{
    if (m_bStopped)
        return;
    m_bStopped = true;
    std::error_code ignored;
    m_Acceptor.close(ignored);
    m_RetryTimer.cancel();
    const auto sessions = m_Sessions;
    for (const auto& session : sessions)
        session->finish("server stopping");
}

TcpServer::TcpServer(asio::io_context& io, Service& service, const std::string& bindAddress, std::uint16_t port,
                     Heartbeat heartbeat, std::shared_ptr<ConnectionGate> gate)
    : m_pImpl(std::make_shared<Impl>(io, service, asio::ip::tcp::endpoint(asio::ip::make_address(bindAddress), port),
                                     heartbeat, std::move(gate)))
{
    m_pImpl->accept_next();
}

TcpServer::~TcpServer()
{
    stop();
}

std::uint16_t TcpServer::port() const
{
    return m_pImpl->m_nPort;
}

void TcpServer::stop()
{
    m_pImpl->stop();
}

}  // namespace rooms
