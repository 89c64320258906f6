/*
 * Accepts connections, asks the gate to admit each one, and runs a session that passes decoded
 * messages to the Service and its answers back to the client. The accept loop starts the sessions
 * and keeps them in a set; each session in turn holds the Impl, a cycle that ends when
 * channel_ended() calls forget(). Sessions and counters have no lock because they are used on the
 * io thread, and deliver() posts its frame there. A session enters the service once its stream is
 * ready and leaves it once, whether finish(), a refused message or the channel's end comes first.
 */
#include "rooms/tcp_server.h"

#include "rooms/connection_limits.h"
#include "rooms/framed_channel.h"
#include "rooms/metrics.h"
#include "rooms/protocol.h"
#include "rooms/service.h"
#include "rooms/tls_socket.h"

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

// Gives an empty string when the peer's address can no longer be read, for example because it has
// already disconnected.
std::string source_address(const asio::ip::tcp::socket& socket)
{
    std::error_code failure;
    const asio::ip::address address = socket.remote_endpoint(failure).address();
    return failure ? std::string() : address_key(address);
}

// Connections turned away that may be in their TLS handshake at once, to be
// told why; past it they are closed unanswered.
constexpr std::size_t kMaxTurningAway = 64;

// Encoded on first use and then shared, so turning away many clients does not encode the same
// answer again.
const std::vector<std::uint8_t>& full_frame()
{
    static const std::vector<std::uint8_t> kFull =
        encode_frame(ServerMessage(Welcome{error::kConnectFailed, 0, kServerFull}));
    return kFull;
}

// A plain connection the gate turned away hears why, if its socket takes
// the answer at once, and is closed; it never waits for a read.
void turn_away(asio::ip::tcp::socket& socket)
{
    const std::vector<std::uint8_t>& kFull = full_frame();
    std::error_code ignored;
    // Non-blocking, so that write_some() returns at once even if the socket cannot take the bytes;
    // a blocking write could hold up the io thread and every session on it.
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(kFull), ignored);
    socket.close(ignored);
}

}  // namespace

// IPv4 and IPv6 addresses go to the byte-array overloads as 4 and 16 bytes.
std::string address_key(const asio::ip::address& address)
{
    if (address.is_v4())
        return rooms::address_key(address.to_v4().to_bytes());
    return rooms::address_key(address.to_v6().to_bytes());
}

// What the server keeps of each connection, whatever its stream.
class Connection {
public:
    virtual ~Connection() = default;
    // `reason` is what the service is given for the player's leaving, if the session is still in
    // the service.
    virtual void finish(const std::string& reason) = 0;
};

// The server's state, owned jointly by TcpServer, its pending handlers and its sessions, so a
// handler that runs after the TcpServer is gone still finds it.
class TcpServer::Impl : public std::enable_shared_from_this<TcpServer::Impl> {
public:
    // The acceptor binds and listens here and throws if it cannot. The port is read back from it,
    // so asking for port 0 yields the number the system picked, and port() still answers after the
    // acceptor is closed.
    Impl(asio::io_context& io, Service& service, const asio::ip::tcp::endpoint& endpoint, Heartbeat heartbeat,
         std::shared_ptr<ConnectionGate> gate, std::shared_ptr<asio::ssl::context> tls, Metrics* metrics)
        : m_Io(io), m_Service(service), m_Acceptor(io, endpoint), m_nPort(m_Acceptor.local_endpoint().port()),
          m_Heartbeat(heartbeat), m_pGate(gate ? std::move(gate) : ConnectionGate::make()), m_pTls(std::move(tls)),
          m_pMetrics(metrics)
    {
    }

    void accept_next();
    template <typename Stream, typename... TlsContext>
    void start_session(asio::ip::tcp::socket socket, std::optional<ConnectionGate::Admission> admission,
                       TlsContext&... tls);
    void forget(const std::shared_ptr<Connection>& session) { m_Sessions.erase(session); }
    void stop();

    Transport transport() const { return m_pTls ? Transport::kTls : Transport::kTcp; }
    void count(bool opened) const
    {
        if (!m_pMetrics)
            return;
        opened ? m_pMetrics->connection_opened(transport()) : m_pMetrics->connection_closed(transport());
    }
    void refused(std::string_view reason) const
    {
        if (m_pMetrics)
            m_pMetrics->refused(reason);
    }

    asio::io_context& m_Io;
    Service& m_Service;
    asio::ip::tcp::acceptor m_Acceptor;
    std::uint16_t m_nPort = 0;
    asio::steady_timer m_RetryTimer{m_Io};
    Heartbeat m_Heartbeat;
    std::shared_ptr<ConnectionGate> m_pGate;
    std::shared_ptr<asio::ssl::context> m_pTls;
    Metrics* m_pMetrics;
    // Keeps each session alive from start_session() until forget().
    std::set<std::shared_ptr<Connection>> m_Sessions;
    // Sessions now alive without an admission, kept up by ServerSession's constructor and
    // destructor and compared with kMaxTurningAway.
    std::size_t m_nTurningAway = 0;
    bool m_bStopped = false;
};

// One connection: frames in, checked and decoded, to the service; the
// service's answers out in order. A client that sends nothing, not even a
// ping, for the time-out has vanished: it leaves its room as if it had
// closed the connection. Over TLS the handshake comes first, within the
// same time-out.
template <typename Stream>
class ServerSession final : public Outlet, public Connection, public FramedChannel<ServerSession<Stream>, Stream> {
    using Channel = FramedChannel<ServerSession<Stream>, Stream>;

public:
    // rules() reads `owner` while the base is being built, before the pointer is moved into
    // m_pOwner. m_Owner refers to what m_pOwner holds, so m_pOwner must stay declared first.
    template <typename... TlsContext>
    ServerSession(asio::ip::tcp::socket socket, std::shared_ptr<TcpServer::Impl> owner,
                  std::optional<ConnectionGate::Admission> admission, TlsContext&... tls)
        : Channel(rules(*owner), std::move(socket), tls...), m_pOwner(std::move(owner)), m_Owner(*m_pOwner),
          m_Admission(std::move(admission))
    {
        if (!m_Admission)
            ++m_Owner.m_nTurningAway;
    }
    // The body runs before the members go, so m_pOwner still keeps the Impl alive for the
    // decrement.
    ~ServerSession() override
    {
        if (!m_Admission)
            --m_Owner.m_nTurningAway;
    }

    void start()
    {
        std::error_code ignored;
        this->stream().lowest_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
        // Started before the handshake, so a client that connects and then stalls is timed as
        // well.
        this->start_heartbeat();
        if constexpr (std::is_same_v<Stream, TlsSocket>) {
            this->stream().async_handshake(asio::ssl::stream_base::server,
                                           [self = this->shared_from_this()](std::error_code failure) {
                                               if (self->state() != ChannelState::Opening)
                                                   return;
                                               if (failure) {
                                                   // Such a connection never entered the service, so
                                                   // the failure is counted as a refusal and not as an
                                                   // opened or closed connection.
                                                   self->m_Owner.refused("tls handshake failed");
                                                   self->end(ChannelEnd::Unreachable);
                                                   return;
                                               }
                                               self->enter_service();
                                           });
        } else {
            enter_service();
        }
    }

    // Called by the service under its lock: hand the frame to the io thread.
    void deliver(const ServerMessage& message) override
    {
        // Encoded now because `message` is only a reference; the handler owns the frame and keeps
        // the session alive. Posting also keeps the channel's work out of the service's lock.
        asio::post(m_Owner.m_Io, [self = this->shared_from_this(), frame = encode_frame(message)]() mutable {
            self->queue_frame(std::move(frame));
        });
    }

    // Ends the connection now; the player leaves its room (if it has not yet).
    void finish(const std::string& reason) override
    {
        // Leaving first lets the service see this reason; when channel_ended() calls
        // leave_service() again, it finds the session gone and does nothing.
        leave_service(reason);
        this->end(ChannelEnd::Closed);
    }

private:
    friend Channel;

    // One without an admission is only told that the server is full.
    void enter_service()
    {
        if (!m_Admission) {
            this->open();
            this->queue_frame(full_frame());
            this->drain();
            return;
        }
        // The service may deliver during open_session(). Those frames are posted, so they are
        // queued after this handler has returned and open() has run.
        m_nNumber = m_Owner.m_Service.open_session(*this);
        m_bInService = true;
        m_Owner.count(true);
        this->open();
    }

    // The check period is a quarter of the shorter limit: a time-out of 20 s and a hello time-out
    // of 8 s give a check every 2 s. The two empty values are the ping interval and ping frame a
    // client link fills in, so the server sends no pings of its own.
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
        this->drain();
        return ChannelReading::Stop;
    }

    void channel_ended(ChannelEnd end, ChannelState)
    {
        leave_service(end_reason(end));
        m_Owner.forget(this->shared_from_this());
    }

    // The flag makes this run once per session, which keeps opened and closed counts paired. It is
    // cleared before the service is called, so a nested call would return at once.
    void leave_service(const std::string& reason)
    {
        if (!m_bInService)
            return;
        m_bInService = false;
        m_Owner.count(false);
        m_Owner.m_Service.close_session(m_nNumber, reason);
    }

    std::shared_ptr<TcpServer::Impl> m_pOwner;
    TcpServer::Impl& m_Owner;
    // Empty for a connection that is being turned away; otherwise held until the session is
    // destroyed.
    const std::optional<ConnectionGate::Admission> m_Admission;
    int m_nNumber = 0;
    bool m_bInService = false;
};

// Defined after ServerSession because it needs the complete type.
template <typename Stream, typename... TlsContext>
void TcpServer::Impl::start_session(asio::ip::tcp::socket socket,
                                    std::optional<ConnectionGate::Admission> admission, TlsContext&... tls)
{
    auto session =
        std::make_shared<ServerSession<Stream>>(std::move(socket), shared_from_this(), std::move(admission), tls...);
    // Inserted before start(): a session that ended inside start() would call forget() first, and
    // a later insert would then keep it for good.
    m_Sessions.insert(session);
    session->start();
}

// One accept is pending at a time; the handler asks for the next after dealing with this one. It
// holds the Impl, so the loop lives on until stop() is seen.
void TcpServer::Impl::accept_next()
{
    m_Acceptor.async_accept([self = shared_from_this()](std::error_code failure, asio::ip::tcp::socket socket) {
        // Comes before the failure check, because closing the acceptor in stop() completes the
        // pending accept with an error that must not start the retry timer.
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
        if (!admission)
            self->refused(kServerFull);
        // Four outcomes: a plain connection without admission is answered and closed on the spot,
        // an admitted one gets a session, and a TLS one without admission gets a session just to
        // hear the refusal. With 64 of those alive, the next matches no branch and its socket
        // closes when the handler returns.
        if (!self->m_pTls && !admission)
            turn_away(socket);
        else if (!self->m_pTls)
            self->start_session<asio::ip::tcp::socket>(std::move(socket), std::move(admission));
        else if (admission || self->m_nTurningAway < kMaxTurningAway)
            self->start_session<TlsSocket>(std::move(socket), std::move(admission), *self->m_pTls);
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
    // A copy, because finish() can lead through channel_ended() to forget(), which erases from
    // m_Sessions and would invalidate the iterator. It also keeps each session alive during its
    // own finish().
    const auto sessions = m_Sessions;
    for (const auto& session : sessions)
        session->finish("server stopping");
}

TcpServer::TcpServer(asio::io_context& io, Service& service, const std::string& bindAddress, std::uint16_t port,
                     Heartbeat heartbeat, std::shared_ptr<ConnectionGate> gate, std::shared_ptr<asio::ssl::context> tls,
                     Metrics* metrics)
    : m_pImpl(std::make_shared<Impl>(io, service, asio::ip::tcp::endpoint(asio::ip::make_address(bindAddress), port),
                                     heartbeat, std::move(gate), std::move(tls), metrics))
{
    // Not done in Impl's constructor, since accept_next() calls shared_from_this() and that needs
    // the finished shared_ptr.
    m_pImpl->accept_next();
}

// An earlier stop() does no harm, as the second call returns at once. The same thread rule applies
// here as to stop().
TcpServer::~TcpServer()
{
    stop();
}

std::uint16_t TcpServer::port() const
{
    return m_pImpl->m_nPort;
}

bool TcpServer::tls() const
{
    return m_pImpl->m_pTls != nullptr;
}

void TcpServer::stop()
{
    m_pImpl->stop();
}

}  // namespace rooms
