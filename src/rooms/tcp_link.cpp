/*
 * Opens client links to a room service over TCP or TLS and carries framed messages both ways. The
 * connector gives each link a copy of its endpoints; the link resolves and connects, moving to the
 * next endpoint when either step fails, and shakes hands if it uses TLS. Calls from other threads
 * are posted to the connector's network thread, so the channel needs no lock and just the ended
 * flag is atomic. Decoded messages go to the sink, which also hears the error code when the link
 * ends for a reason that does not map to kOk.
 */
#include "rooms/connector.h"
#include "rooms/framed_channel.h"
#include "rooms/link.h"
#include "rooms/tls.h"
#include "rooms/tls_socket.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace rooms {
namespace {

// One io_context and the thread that runs it, shared by a connector's links.
class NetworkThread {
public:
    // Members are built in declaration order, so the thread starts after m_Io and the work guard
    // exist. Without the guard, run() would find nothing to do and return before the first link is
    // posted.
    NetworkThread() : m_Thread([this] { m_Io.run(); }) {}
    // The last owner must let go on another thread, because a thread cannot join itself.
    ~NetworkThread()
    {
        // Dropping the guard lets run() finish once idle; stop() makes it return without waiting
        // for pending operations. The join must come before m_Io is destroyed.
        m_Work.reset();
        m_Io.stop();
        m_Thread.join();
    }

    asio::io_context m_Io;

private:
    asio::executor_work_guard<asio::io_context::executor_type> m_Work = asio::make_work_guard(m_Io);
    std::thread m_Thread;
};

// The client's end of one connection, plain TCP or TLS over TCP.
// Everything but send() and close() runs on the network thread.
template <typename Stream>
class TcpLink final : public FramedChannel<TcpLink<Stream>, Stream> {
    using Channel = FramedChannel<TcpLink<Stream>, Stream>;

public:
    template <typename... TlsContext>
    TcpLink(asio::io_context& io, std::vector<Endpoint> endpoints, Heartbeat heartbeat, std::shared_ptr<LinkSink> sink,
            TlsContext&... tls)
        : Channel(rules_for(heartbeat), io, tls...), m_Io(io), m_vEndpoints(std::move(endpoints)),
          m_pSink(std::move(sink))
    {
    }

    // Kept apart from the constructor because shared_from_this() needs a shared_ptr that already
    // owns the link. The heartbeat starts before the first lookup, so a silent end can also come
    // while the link is still opening.
    void start()
    {
        asio::post(m_Io, [self = this->shared_from_this()] {
            self->start_heartbeat();
            self->try_endpoint(0);
        });
    }

    // True means the frame was handed to the network thread, not that it was sent: the link may
    // still end before the handler runs. Encoding happens on the caller's thread, so `message`
    // need not outlive the call.
    bool send(const ClientMessage& message)
    {
        if (m_bEnded)
            return false;
        asio::post(m_Io, [self = this->shared_from_this(), frame = encode_frame(message)]() mutable {
            self->queue_frame(std::move(frame));
        });
        return true;
    }

    // The posted handler holds the link, so the caller may drop its own reference right after
    // this.
    void close()
    {
        asio::post(m_Io, [self = this->shared_from_this()] { self->end(ChannelEnd::Closed); });
    }

private:
    friend Channel;

    // Checks twice per the shorter of the two periods: a silent service is
    // given up on, a quiet link is kept alive with a ping.
    static ChannelRules rules_for(Heartbeat heartbeat)
    {
        return {std::min(heartbeat.interval, heartbeat.timeout) / 2, heartbeat.timeout, heartbeat.interval,
                encode_frame(ClientMessage(Ping{})), 0, nullptr, {}};
    }

    // Walks the endpoints by index. With two endpoints, a failure at 0 leads to 1, and a failure
    // there to 2, which equals the size and ends the link as Unreachable; an empty list ends that
    // way at index 0.
    void try_endpoint(std::size_t index)
    {
        if (this->state() != ChannelState::Opening)
            return;
        if (index >= m_vEndpoints.size()) {
            this->end(ChannelEnd::Unreachable);
            return;
        }
        const Endpoint& endpoint = m_vEndpoints[index];
        m_Resolver.async_resolve(endpoint.host, std::to_string(endpoint.port),
                                 [self = this->shared_from_this(), index](std::error_code failure, auto results) {
                                     // A link that ended during the lookup takes this branch too;
                                     // the state check at the top of try_endpoint() then stops the
                                     // walk.
                                     if (failure || self->state() != ChannelState::Opening) {
                                         self->try_endpoint(index + 1);
                                         return;
                                     }
                                     self->connect_to(results, index);
                                 });
    }

    // Tries the addresses the lookup gave for one endpoint; the next endpoint gets its turn when
    // none of them connects.
    void connect_to(const asio::ip::tcp::resolver::results_type& results, std::size_t index)
    {
        asio::async_connect(this->stream().lowest_layer(), results,
                            [self = this->shared_from_this(), index](std::error_code failure, const auto&) {
                                if (self->state() != ChannelState::Opening)
                                    return;
                                if (failure) {
                                    std::error_code ignored;
                                    self->stream().lowest_layer().close(ignored);
                                    self->try_endpoint(index + 1);
                                    return;
                                }
                                std::error_code ignored;
                                // Small frames go out at once instead of being held back to be
                                // merged. A failure here costs only latency, so it is ignored.
                                self->stream().lowest_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
                                self->secure(self->m_vEndpoints[index].host);
                            });
    }

    // Over TLS the server proves it is `host` before anything is sent; a
    // certificate that does not is no connection at all.
    void secure(const std::string& host)
    {
        if constexpr (std::is_same_v<Stream, TlsSocket>) {
            // The expected host has to be set before the handshake, since the certificate is
            // checked during it.
            if (!expect_host(this->stream().native_handle(), host)) {
                fail("cannot check a certificate for " + host);
                return;
            }
            this->stream().async_handshake(asio::ssl::stream_base::client,
                                           [self = this->shared_from_this()](std::error_code failure) {
                                               if (self->state() != ChannelState::Opening)
                                                   return;
                                               if (failure) {
                                                   self->fail(tls_failure(self->stream().native_handle(), failure));
                                                   return;
                                               }
                                               self->open();
                                           });
        } else {
            this->open();
        }
    }

    // The reason is stored before end(), because channel_ended() passes it to the sink. A TLS
    // failure ends the link here and no further endpoint is tried.
    void fail(std::string reason)
    {
        m_strReason = std::move(reason);
        this->end(ChannelEnd::Unreachable);
    }

    // The sink is called on the network thread, so a slow sink holds up every link of the same
    // connector.
    ChannelReading take_frame(std::span<const std::uint8_t> body)
    {
        std::optional<ServerMessage> message = decode_server_message(body);
        if (!message)
            return ChannelReading::Refused;
        m_pSink->link_received(std::move(*message));
        return ChannelReading::More;
    }

    // The owner's close is not reported.
    void channel_ended(ChannelEnd end, ChannelState was)
    {
        // The flag is set before the sink hears of the end, so a send() made from link_closed() is
        // already refused. The sink is released last: handlers may keep the link alive for a
        // while, but they no longer keep the sink.
        m_bEnded = true;
        m_Resolver.cancel();
        const int errorCode = error_code_of(end, was);
        if (errorCode != error::kOk)
            m_pSink->link_closed(errorCode, m_strReason);
        m_pSink.reset();
    }

    // Silence depends on when it struck: while Opening it counts as kConnectFailed, later as
    // kConnectionLost.
    static int error_code_of(ChannelEnd end, ChannelState was)
    {
        switch (end) {
        case ChannelEnd::Closed:
        case ChannelEnd::Drained: return error::kOk;
        case ChannelEnd::Unreachable: return error::kConnectFailed;
        case ChannelEnd::PeerGone:
        case ChannelEnd::Overrun: return error::kConnectionLost;
        case ChannelEnd::BadLength:
        case ChannelEnd::Malformed: return error::kProtocolViolation;
        case ChannelEnd::Silent: return was == ChannelState::Opening ? error::kConnectFailed : error::kConnectionLost;
        }
        return error::kConnectionLost;
    }

    asio::io_context& m_Io;
    std::vector<Endpoint> m_vEndpoints;
    std::shared_ptr<LinkSink> m_pSink;
    // Built from m_Io, which therefore has to be declared above it.
    asio::ip::tcp::resolver m_Resolver{m_Io};
    std::string m_strReason;  // why the link could not be opened, when known
    std::atomic<bool> m_bEnded = false;  // read by send() on any thread
};

// What the client holds: closing it closes the link. The network thread
// outlives the link's last handler.
template <typename Stream>
class TcpLinkHandle final : public Link {
public:
    TcpLinkHandle(std::shared_ptr<NetworkThread> thread, std::shared_ptr<TcpLink<Stream>> link)
        : m_pThread(std::move(thread)), m_pLink(std::move(link))
    {
    }
    // The close is posted while both members are still held. They are then released in reverse
    // order, the link before the thread.
    ~TcpLinkHandle() override { m_pLink->close(); }

    bool send(ClientMessage message) override { return m_pLink->send(message); }

private:
    std::shared_ptr<NetworkThread> m_pThread;
    std::shared_ptr<TcpLink<Stream>> m_pLink;
};

// Makes links that share one network thread and, for TLS, one client context.
class TcpConnector final : public Connector {
public:
    TcpConnector(std::vector<Endpoint> endpoints, Heartbeat heartbeat, const std::string& caFile)
        : m_vEndpoints(std::move(endpoints)), m_Heartbeat(heartbeat)
    {
        // The first endpoint's tls flag decides for the whole list, because a link keeps one
        // stream type while it moves from endpoint to endpoint.
        if (m_vEndpoints.empty() || !m_vEndpoints.front().tls)
            return;
        m_pTls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        // Throws TlsSetupError when the authorities cannot be loaded, so the connector is never
        // built half configured.
        configure_client_tls(m_pTls->native_handle(), caFile);
    }

    // Returns before anything is connected; a failure to connect reaches the sink later through
    // link_closed().
    std::unique_ptr<Link> open(std::shared_ptr<LinkSink> sink) override
    {
        if (m_pTls)
            return open_link<TlsSocket>(std::move(sink), *m_pTls);
        return open_link<asio::ip::tcp::socket>(std::move(sink));
    }

private:
    template <typename Stream, typename... TlsContext>
    std::unique_ptr<Link> open_link(std::shared_ptr<LinkSink> sink, TlsContext&... tls)
    {
        auto link = std::make_shared<TcpLink<Stream>>(m_pThread->m_Io, m_vEndpoints, m_Heartbeat, std::move(sink), tls...);
        link->start();
        return std::make_unique<TcpLinkHandle<Stream>>(m_pThread, std::move(link));
    }

    std::vector<Endpoint> m_vEndpoints;
    Heartbeat m_Heartbeat;
    std::shared_ptr<asio::ssl::context> m_pTls;  // null for plain TCP
    // Shared with each handle, so links go on working after the connector itself is gone.
    std::shared_ptr<NetworkThread> m_pThread = std::make_shared<NetworkThread>();
};

}  // namespace

std::shared_ptr<Connector> make_tcp_connector(std::vector<Endpoint> endpoints, Heartbeat heartbeat,
                                              const std::string& caFile)
{
    return std::make_shared<TcpConnector>(std::move(endpoints), heartbeat, caFile);
}

}  // namespace rooms
