/*
 * Runs a WebSocket listener on one thread, where the accept loop and the sessions share state
 * without locks; delivering a message and stopping are posted to that thread. An accepted socket
 * passes the gate, becomes a session, goes through TLS if configured and the HTTP upgrade, and
 * then enters the service, which gets its decoded messages one at a time. Replies take the other
 * way: encoded on the caller's thread, posted, queued against the byte limits and written one by
 * one. Whatever ends a session goes through its finish(), which leaves the service, closes the
 * socket and drops the listener's reference. Pending handlers hold shared pointers, so a session
 * outlives its last operation.
 */
#include "rooms/websocket_server.h"

#include "rooms/metrics.h"
#include "rooms/protocol.h"
#include "rooms/service.h"
#include "rooms/tls.h"

// WebSocket by Boost.Beast, on a Boost.Asio loop of this listener's own:
// the service is safe from any thread, so the listener needs nothing of
// the TCP side's loop. Boost 1.74's Asio and standalone asio declare some
// of the same global names, so no standalone asio header may come in here.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <deque>
#include <future>
#include <set>
#include <thread>

namespace rooms {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

// Time for the TLS handshake and the HTTP upgrade together, unless the
// hello deadline is sooner.
constexpr std::chrono::milliseconds kHandshakeTimeout{10'000};
// Connections turned away that may be in their handshake at once, to be
// told why; past it they are closed unanswered.
constexpr std::size_t kMaxTurningAway = 64;
// Without a pause, a lasting accept failure, such as running out of descriptors, would make the
// loop spin.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

}  // namespace

// Lets the listener keep plain and TLS sessions, which are different template instantiations, in
// one set.
class WebSocketSession {
public:
    virtual ~WebSocketSession() = default;
    virtual void start() = 0;
    virtual void finish(const std::string& reason) = 0;
};

class WebSocketServer::Impl : public std::enable_shared_from_this<WebSocketServer::Impl> {
public:
    // The acceptor binds and listens here, so an address that does not parse or cannot be bound
    // throws before any thread exists. Host names are not resolved.
    Impl(Service& service, WebSocketOptions options, Metrics* metrics)
        : m_Service(service), m_Options(std::move(options)), m_pMetrics(metrics),
          m_pGate(m_Options.gate ? m_Options.gate : ConnectionGate::make()), m_Acceptor(m_Io, {net::ip::make_address(m_Options.bindAddress), m_Options.port})
    {
        // One of the two names is enough to choose TLS, so a half-filled configuration never falls
        // back to plain WebSocket.
        if (!m_Options.certificateFile.empty() || !m_Options.keyFile.empty()) {
            m_pTls = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
            configure_server_tls(m_pTls->native_handle(), m_Options.certificateFile, m_Options.keyFile);
        }
        // Asked of the socket, not taken from the options, because with port 0 the system picks
        // the number during the bind.
        m_nPort = m_Acceptor.local_endpoint().port();
    }

    // The comparison is exact, so an entry must be spelled as the browser sends the origin, scheme
    // and any port included. With an empty list, every request that carries an origin is refused.
    bool origin_allowed(std::string_view origin) const
    {
        if (origin.empty())
            return true;
        const auto& allowed = m_Options.allowedOrigins;
        return std::any_of(allowed.begin(), allowed.end(),
                           [origin](const std::string& entry) { return entry == "*" || entry == origin; });
    }

    void accept_next();
    void admit(net::ip::tcp::socket socket);
    void stop();
    // May release the last reference to the session, so a caller inside that session must hold its
    // own shared pointer or touch nothing afterwards.
    void forget(WebSocketSession* session)
    {
        std::erase_if(m_Sessions, [session](const auto& entry) { return entry.get() == session; });
    }
    // Called once when a session enters the service and once when it leaves, so connections that
    // were turned away or failed their handshake do not appear in these counts.
    void count(bool opened)
    {
        if (!m_pMetrics)
            return;
        opened ? m_pMetrics->connection_opened(Transport::kWebSocket)
               : m_pMetrics->connection_closed(Transport::kWebSocket);
    }
    void refused(std::string_view reason)
    {
        if (m_pMetrics)
            m_pMetrics->refused(reason);
    }

    // Declared first so that it is built before, and destroyed after, the acceptor and the timer
    // that use it.
    net::io_context m_Io;
    Service& m_Service;
    const WebSocketOptions m_Options;
    Metrics* m_pMetrics;
    const std::shared_ptr<ConnectionGate> m_pGate;
    net::ip::tcp::acceptor m_Acceptor;
    std::unique_ptr<net::ssl::context> m_pTls;
    std::uint16_t m_nPort = 0;
    net::steady_timer m_RetryTimer{m_Io};
    // Each session also owns the listener, which makes a reference cycle; forget() breaks it when
    // the session finishes.
    std::set<std::shared_ptr<WebSocketSession>> m_Sessions;
    std::size_t m_nTurningAway = 0;
    bool m_bStopped = false;
    std::thread m_Thread;
};

namespace {

// Gives an empty string when the peer's address cannot be read, for example because it has already
// disconnected; admit() passes that on to the gate as it is.
std::string source_address(const net::ip::tcp::socket& socket)
{
    beast::error_code failure;
    const net::ip::address address = socket.remote_endpoint(failure).address();
    if (failure)
        return {};
    if (address.is_v4())
        return address_key(address.to_v4().to_bytes());
    return address_key(address.to_v6().to_bytes());
}

// One connection: the TLS handshake when there is TLS, the HTTP upgrade
// with its origin check, then one frame per binary message each way. One
// without an admission hears that the server is full once upgraded. What
// waits to go out counts against the gate's budget and the per-client cap,
// as on the TCP listener.
template <typename Next>
class Session final : public WebSocketSession,
                      public Outlet,
                      public std::enable_shared_from_this<Session<Next>> {
public:
    template <typename... TlsContext>
    Session(net::ip::tcp::socket socket, std::shared_ptr<WebSocketServer::Impl> owner,
            std::optional<ConnectionGate::Admission> admission, TlsContext&... tls)
        : m_Ws(std::move(socket), tls...), m_pOwner(std::move(owner)), m_Owner(*m_pOwner), m_Timer(m_Owner.m_Io),
          m_Admission(std::move(admission)), m_Limits(m_Owner.m_pGate->limits()),
          m_pBudget(m_Owner.m_pGate->queue_budget()), m_Accepted(Clock::now())
    {
        // Counted from construction to destruction, not just until the refusal is sent, so admit()
        // limits the sessions that still hold a socket or a pending handler.
        if (!m_Admission)
            ++m_Owner.m_nTurningAway;
    }
    ~Session() override
    {
        if (!m_Admission)
            --m_Owner.m_nTurningAway;
        // Covers frames never written because the session ended early. They are freed before their
        // bytes go back to the budget, so the budget does not promise memory that is still in use.
        const std::size_t queued = m_nQueuedBytes;
        m_Writes.clear();
        m_pBudget->release(queued);
    }

    void start() override
    {
        // Set once and not renewed between the steps, so a slow TLS handshake leaves less time for
        // the upgrade. With a helloTimeout of 3 s, both must be done within 3 s.
        beast::get_lowest_layer(m_Ws).expires_after(std::min(kHandshakeTimeout, m_Limits.helloTimeout));
        if constexpr (std::is_same_v<Next, TlsStream>) {
            m_Ws.next_layer().async_handshake(net::ssl::stream_base::server,
                                              [self = this->shared_from_this()](beast::error_code failure) {
                                                  if (failure) {
                                                      self->refuse("tls handshake failed");
                                                      return;
                                                  }
                                                  self->read_upgrade();
                                              });
        } else {
            read_upgrade();
        }
    }

    // Encodes before posting, so the message need not outlive the call. Posting never runs queue()
    // inline, so a delivery made from within open_session() or receive() cannot finish the session
    // in the middle of that call.
    void deliver(const ServerMessage& message) override
    {
        net::post(m_Owner.m_Io, [self = this->shared_from_this(), frame = encode_frame(message)]() mutable {
            self->queue(std::move(frame));
        });
    }

    // Ends the connection at once, dropping unsent frames and sending no WebSocket close frame.
    // Later calls do nothing. Cancelling the timer and closing the socket make the pending
    // handlers complete and let go of the session; forget() comes last because it may drop the
    // final reference.
    void finish(const std::string& reason) override
    {
        if (m_bFinished)
            return;
        m_bFinished = true;
        leave_service(reason);
        m_Timer.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(m_Ws).socket().close(ignored);
        m_Owner.forget(this);
    }

private:
    // Used only before the session has entered the service, so there is no one to give the reason
    // to except the metrics.
    void refuse(std::string_view reason)
    {
        m_Owner.refused(reason);
        finish({});
    }

    void read_upgrade()
    {
        http::async_read(m_Ws.next_layer(), m_Buffer, m_Request,
                         [self = this->shared_from_this()](beast::error_code failure, std::size_t) {
                             if (self->m_bFinished)
                                 return;
                             if (failure || !websocket::is_upgrade(self->m_Request)) {
                                 self->refuse("not a websocket upgrade");
                                 return;
                             }
                             // A missing header reads as an empty view, which origin_allowed()
                             // lets in.
                             const beast::string_view origin = self->m_Request[http::field::origin];
                             if (!self->m_Owner.origin_allowed({origin.data(), origin.size()})) {
                                 self->forbid();
                                 return;
                             }
                             self->accept_upgrade();
                         });
    }

    // A page from an origin not on the list: 403, then the connection ends.
    void forbid()
    {
        // Held by the session because the asynchronous write refers to the response until it
        // completes.
        m_pRefusal = std::make_shared<http::response<http::string_body>>(http::status::forbidden, m_Request.version());
        m_pRefusal->set(http::field::content_type, "text/plain");
        m_pRefusal->body() = "origin not allowed\n";
        m_pRefusal->keep_alive(false);
        m_pRefusal->prepare_payload();
        // Counted before the page can hear of it.
        m_Owner.refused("origin not allowed");
        http::async_write(m_Ws.next_layer(), *m_pRefusal,
                          [self = this->shared_from_this()](beast::error_code, std::size_t) { self->finish({}); });
    }

    void accept_upgrade()
    {
        // A larger message fails the read, so a client cannot make the buffer grow past one full
        // frame.
        m_Ws.read_message_max(kFrameHeaderBytes + kMaxFrameBytes);
        m_Ws.binary(true);
        m_Ws.async_accept(m_Request, [self = this->shared_from_this()](beast::error_code failure) {
            if (self->m_bFinished)
                return;
            if (failure) {
                self->refuse("websocket handshake failed");
                return;
            }
            // From here on the heartbeat decides when a quiet client has gone.
            beast::get_lowest_layer(self->m_Ws).expires_never();
            if (!self->m_Admission) {
                self->turn_away();
                return;
            }
            // The service keeps working with this session as its outlet until close_session(),
            // which leave_service() calls before finish() lets the session go.
            self->m_nNumber = self->m_Owner.m_Service.open_session(*self);
            self->m_bInService = true;
            self->m_Owner.count(true);
            self->m_LastHeard = Clock::now();
            self->m_Buffer.clear();
            self->arm_timer();
            self->read_message();
        });
    }

    void turn_away()
    {
        // Set before queueing, so that write_next() ends the connection as soon as the refusal has
        // been written and the queue is empty.
        m_bClosing = true;
        queue(encode_frame(ServerMessage(Welcome{error::kConnectFailed, 0, kServerFull})));
    }

    // The flag is cleared first, so the service and the metrics hear of the departure once, even
    // when finish_after_writes() is later followed by finish().
    void leave_service(const std::string& reason)
    {
        if (!m_bInService)
            return;
        m_bInService = false;
        m_Owner.count(false);
        m_Owner.m_Service.close_session(m_nNumber, reason);
    }

    // One binary message is one whole frame: its header's length must be
    // the rest of the message.
    std::optional<ClientMessage> frame_of(const net::const_buffer& data) const
    {
        // The size is checked before the fixed-size header span is made, which would otherwise
        // reach past a short message.
        if (!m_Ws.got_binary() || data.size() < kFrameHeaderBytes)
            return std::nullopt;
        const auto* bytes = static_cast<const std::uint8_t*>(data.data());
        const std::span<const std::uint8_t, kFrameHeaderBytes> header(bytes, kFrameHeaderBytes);
        const std::optional<std::size_t> length = read_frame_length(header);
        // A header announcing 20 bytes needs exactly 20 after it: with 19 the span below would
        // overrun, and with 21 there would be stray data.
        if (!length || *length != data.size() - kFrameHeaderBytes)
            return std::nullopt;
        return decode_client_message(std::span<const std::uint8_t>(bytes + kFrameHeaderBytes, *length));
    }

    void read_message()
    {
        m_Ws.async_read(m_Buffer, [self = this->shared_from_this()](beast::error_code failure, std::size_t) {
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish("connection closed");
                return;
            }
            const std::optional<ClientMessage> message = self->frame_of(self->m_Buffer.cdata());
            self->m_Buffer.clear();
            if (!message) {
                self->finish("malformed frame");
                return;
            }
            // Only a well-formed frame counts as a sign of life. WebSocket pings are answered
            // inside the read and do not move this time.
            self->m_LastHeard = Clock::now();
            self->m_bHeardFrame = true;
            // The next read starts only after this returns true, so a client's messages reach the
            // service one at a time and in order.
            if (!self->m_Owner.m_Service.receive(self->m_nNumber, *message)) {
                self->finish_after_writes("protocol violation");
                return;
            }
            self->read_message();
        });
    }

    // Leaves the service now but lets queued replies go out. The closing step is posted so that it
    // runs after deliveries posted earlier, such as an error reply made during receive(). The
    // heartbeat timer stays armed and ends the session if the client never reads them.
    void finish_after_writes(const std::string& reason)
    {
        leave_service(reason);
        net::post(m_Owner.m_Io, [self = this->shared_from_this()] {
            self->m_bClosing = true;
            self->write_next();
        });
    }

    void queue(std::vector<std::uint8_t> frame)
    {
        if (m_bFinished)
            return;
        const std::size_t added = frame.size();
        // Counted before the limits are tested, and kept even when the frame goes over, because
        // the destructor releases the whole count.
        m_nQueuedBytes += added;
        m_Writes.push_back(std::move(frame));
        const bool overBudget = !m_pBudget->charge(added, m_nQueuedBytes);
        // A per-client cap of 0 means no cap. With a cap of 1000 and 900 bytes waiting, a 200-byte
        // frame makes 1100 and ends the connection.
        if (overBudget || (m_Limits.maxQueuedBytesPerClient != 0 && m_nQueuedBytes > m_Limits.maxQueuedBytesPerClient)) {
            finish("not reading");
            return;
        }
        write_next();
    }

    // Keeps one write in flight, as a WebSocket stream requires; calls made meanwhile return, and
    // the completion handler picks up what they queued. An empty queue ends the session only when
    // it is closing.
    void write_next()
    {
        if (m_bWriting)
            return;
        if (m_Writes.empty()) {
            if (m_bClosing)
                finish({});
            return;
        }
        m_bWriting = true;
        // The front frame stays in the deque until the write completes; adding frames at the back
        // does not move it.
        m_Ws.async_write(net::buffer(m_Writes.front()), [self = this->shared_from_this()](beast::error_code failure,
                                                                                           std::size_t) {
            self->m_bWriting = false;
            // The accounting comes before the finished check, so a frame whose write ends after
            // finish() is still released, and not a second time by the destructor.
            const std::size_t written = self->m_Writes.front().size();
            self->m_Writes.pop_front();
            self->m_nQueuedBytes -= written;
            self->m_pBudget->release(written);
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish("connection closed");
                return;
            }
            self->write_next();
        });
    }

    void arm_timer()
    {
        // Checking at a quarter of the shorter limit bounds how late a drop can be. With both
        // limits at 10 s it looks every 2.5 s, so a silent client goes after roughly 10 to 12.5 s.
        m_Timer.expires_after(std::min(m_Owner.m_Options.heartbeat.timeout, m_Limits.helloTimeout) / 4);
        m_Timer.async_wait([self = this->shared_from_this()](beast::error_code failure) {
            if (failure || self->m_bFinished)
                return;
            const Clock::time_point now = Clock::now();
            // Measured from the accepted socket, so time spent on the handshake counts, and the
            // check stops mattering after the first valid frame.
            const bool helloOverdue = !self->m_bHeardFrame && now - self->m_Accepted > self->m_Limits.helloTimeout;
            if (helloOverdue || now - self->m_LastHeard > self->m_Owner.m_Options.heartbeat.timeout) {
                self->finish("heartbeat timeout");
                return;
            }
            self->arm_timer();
        });
    }

    websocket::stream<Next> m_Ws;
    std::shared_ptr<WebSocketServer::Impl> m_pOwner;
    // Must follow m_pOwner and precede the timer, limits and budget, which are initialized through
    // it in declaration order.
    WebSocketServer::Impl& m_Owner;
    net::steady_timer m_Timer;
    beast::flat_buffer m_Buffer;
    http::request<http::string_body> m_Request;
    std::shared_ptr<http::response<http::string_body>> m_pRefusal;
    std::deque<std::vector<std::uint8_t>> m_Writes;
    const std::optional<ConnectionGate::Admission> m_Admission;
    const ConnectionLimits m_Limits;
    const std::shared_ptr<QueueBudget> m_pBudget;
    const Clock::time_point m_Accepted;
    // Includes the frame being written, not only those behind it.
    std::size_t m_nQueuedBytes = 0;
    int m_nNumber = 0;
    Clock::time_point m_LastHeard;
    bool m_bHeardFrame = false;
    bool m_bInService = false;
    bool m_bWriting = false;
    bool m_bClosing = false;
    bool m_bFinished = false;
};

}  // namespace

// Keeps one accept outstanding and starts the next from its handler, or from the retry timer after
// a failure. Both check m_bStopped, since a completion may already be waiting when stop() runs.
void WebSocketServer::Impl::accept_next()
{
    m_Acceptor.async_accept([self = shared_from_this()](beast::error_code failure, net::ip::tcp::socket socket) {
        if (self->m_bStopped)
            return;
        if (failure) {
            self->m_RetryTimer.expires_after(kAcceptRetryDelay);
            self->m_RetryTimer.async_wait([self](beast::error_code waitFailure) {
                if (!waitFailure && !self->m_bStopped)
                    self->accept_next();
            });
            return;
        }
        self->admit(std::move(socket));
        self->accept_next();
    });
}

void WebSocketServer::Impl::admit(net::ip::tcp::socket socket)
{
    std::optional<ConnectionGate::Admission> admission = m_pGate->admit(source_address(socket));
    if (!admission) {
        refused(kServerFull);
        // Returning destroys the socket, which closes it. With 63 sessions being turned away one
        // more is still answered; with 64 the next is just closed.
        if (m_nTurningAway >= kMaxTurningAway)
            return;
    }
    beast::error_code ignored;
    socket.set_option(net::ip::tcp::no_delay(true), ignored);
    std::shared_ptr<WebSocketSession> session;
    if (m_pTls)
        session = std::make_shared<Session<TlsStream>>(std::move(socket), shared_from_this(), std::move(admission),
                                                       *m_pTls);
    else
        session = std::make_shared<Session<PlainStream>>(std::move(socket), shared_from_this(), std::move(admission));
    m_Sessions.insert(session);
    session->start();
}

// Leaves the loop without work, so that run() returns and the thread can be joined.
void WebSocketServer::Impl::stop()
{
    if (m_bStopped)
        return;
    m_bStopped = true;
    beast::error_code ignored;
    m_Acceptor.close(ignored);
    m_RetryTimer.cancel();
    // A copy, because finish() erases from m_Sessions; it also keeps each session alive during its
    // own call.
    const auto sessions = m_Sessions;
    for (const auto& session : sessions)
        session->finish("server stopping");
}

WebSocketServer::WebSocketServer(Service& service, WebSocketOptions options, Metrics* metrics)
    : m_pImpl(std::make_shared<Impl>(service, std::move(options), metrics))
{
    // Must come before the thread starts, since run() returns at once when there is no work. It
    // cannot move into Impl's constructor, because shared_from_this() works only once the shared
    // pointer exists.
    m_pImpl->accept_next();
    m_pImpl->m_Thread = std::thread([impl = m_pImpl] { impl->m_Io.run(); });
}

WebSocketServer::~WebSocketServer()
{
    stop();
}

std::uint16_t WebSocketServer::port() const
{
    return m_pImpl->m_nPort;
}

bool WebSocketServer::tls() const
{
    return m_pImpl->m_pTls != nullptr;
}

// Returns once the loop has ended and its sessions are finished. A later call, such as the
// destructor's after an explicit stop, finds the thread already joined and does nothing.
void WebSocketServer::stop()
{
    if (!m_pImpl->m_Thread.joinable())
        return;
    net::post(m_pImpl->m_Io, [impl = m_pImpl] { impl->stop(); });
    m_pImpl->m_Thread.join();
}

}  // namespace rooms
