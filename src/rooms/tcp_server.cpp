/*
 * Accepts TCP connections and runs each as a session of the room service. A session reads a
 * header, then a body, passes the decoded message to the service and only then reads on. Answers
 * come back through deliver(), which posts them to the io thread, where they are queued and
 * written in batches. The server and its sessions own each other through shared pointers, and
 * finishing a session breaks that cycle by removing it from the server's set. Session state has no
 * lock, so apart from deliver() it must be touched on the io thread.
 */
#include "rooms/tcp_server.h"

#include "rooms/frame_queue.h"
#include "rooms/protocol.h"
#include "rooms/service.h"

#include <asio.hpp>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace rooms {
namespace {

using Clock = std::chrono::steady_clock;

// How long to wait before accepting again after a refused accept (for
// example when the process is out of file descriptors).
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

}  // namespace

// Impl and the session refer to each other, so Impl's functions that use a session's members are
// defined after the session class.
class ServerSession;

class TcpServer::Impl : public std::enable_shared_from_this<TcpServer::Impl> {
public:
    Impl(asio::io_context& io, Service& service, const asio::ip::tcp::endpoint& endpoint, Heartbeat heartbeat)
        : m_Io(io), m_Service(service), m_Acceptor(io, endpoint), m_nPort(m_Acceptor.local_endpoint().port()),
          m_Heartbeat(heartbeat)
    {
    }

    // Keeps one accept pending at a time. Its handler holds a shared pointer to Impl, so Impl
    // outlives the TcpServer object until that handler has run or been destroyed.
    void accept_next();
    void forget(const std::shared_ptr<ServerSession>& session) { m_Sessions.erase(session); }
    void stop();

    asio::io_context& m_Io;
    Service& m_Service;
    asio::ip::tcp::acceptor m_Acceptor;
    // Read once at construction, which turns a requested port of 0 into the one the system picked
    // and keeps the answer available after the acceptor is closed.
    std::uint16_t m_nPort = 0;
    asio::steady_timer m_RetryTimer{m_Io};
    Heartbeat m_Heartbeat;
    std::set<std::shared_ptr<ServerSession>> m_Sessions;
    bool m_bStopped = false;
};

// One connection: frames in, checked and decoded, to the service; the
// service's answers out in order.
class ServerSession final : public Outlet, public std::enable_shared_from_this<ServerSession> {
public:
    ServerSession(asio::ip::tcp::socket socket, std::shared_ptr<TcpServer::Impl> owner)
        : m_Socket(std::move(socket)), m_pOwner(std::move(owner)), m_Owner(*m_pOwner), m_Timer(m_Owner.m_Io)
    {
    }

    void start()
    {
        std::error_code ignored;
        m_Socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // Must happen after construction: the service may answer through deliver(), which needs
        // shared_from_this(). The number returned is what later receive and close_session calls
        // pass back.
        m_nNumber = m_Owner.m_Service.open_session(*this);
        m_bInService = true;
        m_LastHeard = Clock::now();
        arm_timer();
        read_header();
    }

    // Called by the service under its lock: hand the frame to the io thread.
    void deliver(const ServerMessage& message) override
    {
        // Posting keeps this call from re-entering the service: queue() can end the session and
        // call close_session, which must not happen while the service holds its lock. The frame is
        // encoded now, so the message need not outlive the call.
        asio::post(m_Owner.m_Io, [self = shared_from_this(), frame = encode_frame(message)]() mutable {
            self->queue(std::move(frame));
        });
    }

    // Ends the connection now; the player leaves its room (if it has not yet).
    void finish(const std::string& reason)
    {
        if (m_bFinished)
            return;
        // Set before anything else so that a repeated call returns at once. Cancelled reads,
        // writes and timer waits still complete later with an error, and their handlers stop at
        // this flag.
        m_bFinished = true;
        leave_service(reason);
        std::error_code ignored;
        m_Timer.cancel();
        m_Socket.close(ignored);
        m_Owner.forget(shared_from_this());
    }

private:
    // Tells the service at most once, whichever ending comes first. After finish_after_writes()
    // has left, the later finish() changes nothing in the service.
    void leave_service(const std::string& reason)
    {
        if (!m_bInService)
            return;
        m_bInService = false;
        m_Owner.m_Service.close_session(m_nNumber, reason);
    }

    void read_header()
    {
        asio::async_read(m_Socket, asio::buffer(m_Header), [self = shared_from_this()](std::error_code failure, std::size_t) {
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish("connection closed");
                return;
            }
            const std::optional<std::size_t> length = read_frame_length(self->m_Header);
            if (!length) {
                self->finish("bad frame length");
                return;
            }
            self->m_vBody.resize(*length);
            self->read_body();
        });
    }

    void read_body()
    {
        asio::async_read(m_Socket, asio::buffer(m_vBody), [self = shared_from_this()](std::error_code failure, std::size_t) {
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish("connection closed");
                return;
            }
            const std::optional<ClientMessage> message = decode_client_message(self->m_vBody);
            if (!message) {
                self->finish("malformed frame");
                return;
            }
            self->m_LastHeard = Clock::now();
            if (!self->m_Owner.m_Service.receive(self->m_nNumber, *message)) {
                // No further read is started on this path, so later requests from the client are
                // ignored while the last answers go out.
                self->finish_after_writes("protocol violation");
                return;
            }
            self->read_header();
        });
    }

    // Stops listening, lets the answers already given go out, then closes.
    // The closing step is posted behind the deliveries the service made.
    void finish_after_writes(const std::string& reason)
    {
        // Leaving first frees the player's place without waiting for the writes. The timer keeps
        // running, so a client that never reads its last answers is still cut off at the heartbeat
        // timeout.
        leave_service(reason);
        asio::post(m_Owner.m_Io, [self = shared_from_this()] {
            self->m_bClosing = true;
            self->write_next();
        });
    }

    void queue(std::vector<std::uint8_t> frame)
    {
        if (m_bFinished)
            return;
        m_Writes.push(std::move(frame));
        // The limit is tested after the push and must be exceeded: a total of exactly 1048576
        // bytes is still accepted, one byte more drops the client.
        if (m_Writes.queued_bytes() > kMaxQueuedBytesPerClient) {
            finish("not reading");
            return;
        }
        write_next();
    }

    void write_next()
    {
        if (!m_Writes.ready()) {
            // While a write is under way its completion handler comes back here, so the close
            // waits for the last batch. The reason can be empty because the service has already
            // been left.
            if (m_bClosing && !m_Writes.writing())
                finish({});
            return;
        }
        asio::async_write(m_Socket, m_Writes.start_batch(), [self = shared_from_this()](std::error_code failure, std::size_t) {
            self->m_Writes.finish_batch();
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish("connection closed");
                return;
            }
            self->write_next();
        });
    }

    // A client that sends nothing, not even a ping, for the time-out has
    // vanished: it leaves its room as if it had closed the connection.
    void arm_timer()
    {
        // With the default 10 s timeout the check runs every 2.5 s, so a silent client is dropped
        // after about 10 to 12.5 s.
        m_Timer.expires_after(m_Owner.m_Heartbeat.timeout / 4);
        m_Timer.async_wait([self = shared_from_this()](std::error_code failure) {
            if (failure || self->m_bFinished)
                return;
            if (Clock::now() - self->m_LastHeard > self->m_Owner.m_Heartbeat.timeout) {
                self->finish("heartbeat timeout");
                return;
            }
            self->arm_timer();
        });
    }

    asio::ip::tcp::socket m_Socket;
    // Must stay ahead of m_Owner and m_Timer, which are initialised from it in declaration order.
    std::shared_ptr<TcpServer::Impl> m_pOwner;
    TcpServer::Impl& m_Owner;
    asio::steady_timer m_Timer;
    int m_nNumber = 0;
    std::array<std::uint8_t, kFrameHeaderBytes> m_Header{};
    std::vector<std::uint8_t> m_vBody;
    FrameQueue m_Writes;
    Clock::time_point m_LastHeard;
    bool m_bInService = false;
    bool m_bClosing = false;
    bool m_bFinished = false;
};

void TcpServer::Impl::accept_next()
{
    m_Acceptor.async_accept([self = shared_from_this()](std::error_code failure, asio::ip::tcp::socket socket) {
        if (self->m_bStopped)
            return;
        if (failure) {
            // Accepting again at once would spin for as long as the cause lasts. Stopping cancels
            // the wait, and the second test covers a wait that had already expired.
            self->m_RetryTimer.expires_after(kAcceptRetryDelay);
            self->m_RetryTimer.async_wait([self](std::error_code waitFailure) {
                if (!waitFailure && !self->m_bStopped)
                    self->accept_next();
            });
            return;
        }
        auto session = std::make_shared<ServerSession>(std::move(socket), self);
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
    // Works on a copy because finish() erases the session from m_Sessions, which would invalidate
    // the loop's iterator. The copy also keeps each session alive until its finish() returns.
    const auto sessions = m_Sessions;
    for (const auto& session : sessions)
        session->finish("server stopping");
}

TcpServer::TcpServer(asio::io_context& io, Service& service, const std::string& bindAddress, std::uint16_t port,
                     Heartbeat heartbeat)
    : m_pImpl(std::make_shared<Impl>(io, service, asio::ip::tcp::endpoint(asio::ip::make_address(bindAddress), port),
                                     heartbeat))
{
    // Cannot move into Impl's constructor, since accept_next() needs the shared_ptr that
    // make_shared is still building.
    m_pImpl->accept_next();
}

TcpServer::~TcpServer()
{
    // Harmless after an explicit stop(), which returns early the second time. Once it is done,
    // remaining handlers find their flags set and no longer call the service.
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
