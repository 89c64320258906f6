/*
 * Opens a client link over TCP and returns its handle at once, while resolving, connecting,
 * reading and writing proceed on one network thread. Completion handlers drive the work: endpoints
 * are tried in order, then header and body reads alternate, and decoded messages go to the sink.
 * Outgoing frames wait in a queue until the connection stands. A timer beside these chains watches
 * for silence. An ending goes through one finish step, and handlers that complete later see its
 * flag and return. Callers on other threads only post work or read the atomic flag, so the link
 * needs no lock.
 */
#include "rooms/connector.h"
#include "rooms/frame_queue.h"
#include "rooms/link.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace rooms {
namespace {

using Clock = std::chrono::steady_clock;

// One io_context and the thread that runs it, shared by a connector's links.
class NetworkThread {
public:
    NetworkThread() : m_Thread([this] { m_Io.run(); }) {}
    ~NetworkThread()
    {
        // Dropping the guard alone would leave run() going while operations are pending; stop()
        // makes it return without waiting for them. The join must come last, because destroying a
        // thread that is still joinable terminates the process.
        m_Work.reset();
        m_Io.stop();
        m_Thread.join();
    }

    asio::io_context m_Io;

private:
    // Members are built in declaration order, so the context and this guard exist before the
    // thread calls run(). Without the guard, run() would return as soon as it found no work, and
    // links opened later would never progress.
    asio::executor_work_guard<asio::io_context::executor_type> m_Work = asio::make_work_guard(m_Io);
    std::thread m_Thread;
};

// The client's end of one TCP connection. Everything but send() and
// close() runs on the network thread.
class TcpLink : public std::enable_shared_from_this<TcpLink> {
public:
    TcpLink(asio::io_context& io, std::vector<Endpoint> endpoints, Heartbeat heartbeat, std::shared_ptr<LinkSink> sink)
        : m_Io(io), m_vEndpoints(std::move(endpoints)), m_Heartbeat(heartbeat), m_pSink(std::move(sink))
    {
    }

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object. The handlers' copies of that pointer keep the link alive while an operation is
    // pending.
    void start()
    {
        asio::post(m_Io, [self = shared_from_this()] {
            self->m_LastHeard = Clock::now();
            self->arm_heartbeat();
            self->try_endpoint(0);
        });
    }

    // True means the frame was posted, not that it was written: a link that finishes before the
    // posted step runs drops it in queue(). Encoding happens on the caller's thread.
    bool send(const ClientMessage& message)
    {
        if (m_bEnded)
            return false;
        asio::post(m_Io, [self = shared_from_this(), frame = encode_frame(message)]() mutable {
            self->queue(std::move(frame));
        });
        return true;
    }

    void close()
    {
        asio::post(m_Io, [self = shared_from_this()] { self->finish(error::kOk); });
    }

private:
    // Walks the endpoint list by index. With two endpoints, a failed lookup of 0 leads to 1, a
    // failed connect there leads to 2, and 2 >= 2 ends the link with kConnectFailed. An empty list
    // fails the same way at index 0.
    void try_endpoint(std::size_t index)
    {
        if (m_bFinished)
            return;
        if (index >= m_vEndpoints.size()) {
            finish(error::kConnectFailed);
            return;
        }
        const Endpoint& endpoint = m_vEndpoints[index];
        m_Resolver.async_resolve(endpoint.host, std::to_string(endpoint.port),
                                 [self = shared_from_this(), index](std::error_code failure, auto results) {
                                     if (failure || self->m_bFinished) {
                                         self->try_endpoint(index + 1);
                                         return;
                                     }
                                     self->connect_to(results, index);
                                 });
    }

    void connect_to(const asio::ip::tcp::resolver::results_type& results, std::size_t index)
    {
        // One host may resolve to several addresses, which async_connect tries in turn; the next
        // endpoint gets its chance only after they have all failed.
        asio::async_connect(m_Socket, results, [self = shared_from_this(), index](std::error_code failure, const auto&) {
            if (self->m_bFinished)
                return;
            if (failure) {
                std::error_code ignored;
                self->m_Socket.close(ignored);
                self->try_endpoint(index + 1);
                return;
            }
            self->on_connected();
        });
    }

    void on_connected()
    {
        std::error_code ignored;
        m_Socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        m_bConnected = true;
        // Restarts the silence count, so time spent connecting is not held against the service.
        // After a 9 s connect and a 10 s timeout, it would otherwise have about one second left to
        // speak.
        m_LastHeard = Clock::now();
        read_header();
        write_next();
    }

    void read_header()
    {
        asio::async_read(m_Socket, asio::buffer(m_Header), [self = shared_from_this()](std::error_code failure, std::size_t) {
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish(error::kConnectionLost);
                return;
            }
            const std::optional<std::size_t> length = read_frame_length(self->m_Header);
            if (!length) {
                self->finish(error::kProtocolViolation);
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
                self->finish(error::kConnectionLost);
                return;
            }
            std::optional<ServerMessage> message = decode_server_message(self->m_vBody);
            if (!message) {
                self->finish(error::kProtocolViolation);
                return;
            }
            // Only a whole frame that decodes counts as a sign of life; a header or part of a body
            // does not.
            self->m_LastHeard = Clock::now();
            // The sink is called on the network thread and the next read starts after it returns,
            // so messages arrive one at a time and in order. A sink that blocks also holds up
            // writes and the heartbeat. Calling close() from here is only posted, so m_pSink stays
            // set during the call.
            self->m_pSink->link_received(std::move(*message));
            self->read_header();
        });
    }

    void queue(std::vector<std::uint8_t> frame)
    {
        if (m_bFinished)
            return;
        m_Writes.push(std::move(frame));
        write_next();
    }

    // Called after connecting, after each push and after each completed write. The ready() test
    // keeps a second async_write from starting while one is under way, which could mix the bytes
    // of two frames.
    void write_next()
    {
        if (!m_bConnected || !m_Writes.ready())
            return;
        asio::async_write(m_Socket, m_Writes.start_batch(), [self = shared_from_this()](std::error_code failure, std::size_t) {
            self->m_Writes.finish_batch();
            if (self->m_bFinished)
                return;
            if (failure) {
                self->finish(error::kConnectionLost);
                return;
            }
            self->m_LastSent = Clock::now();
            self->write_next();
        });
    }

    // Checks twice per the shorter of the two periods: a silent service is
    // given up on, a quiet link is kept alive with a ping.
    void arm_heartbeat()
    {
        // With the default 2 s interval and 10 s timeout this fires every second, so silence is
        // noticed after roughly 10 to 11 s. The timer runs from start(), so the same timeout also
        // limits the whole search through the endpoints.
        m_Timer.expires_after(std::min(m_Heartbeat.interval, m_Heartbeat.timeout) / 2);
        m_Timer.async_wait([self = shared_from_this()](std::error_code failure) {
            if (failure || self->m_bFinished)
                return;
            const Clock::time_point now = Clock::now();
            if (now - self->m_LastHeard > self->m_Heartbeat.timeout) {
                self->finish(self->m_bConnected ? error::kConnectionLost : error::kConnectFailed);
                return;
            }
            // m_LastSent moves with each completed write, so a client that is already sending adds
            // no pings.
            if (self->m_bConnected && now - self->m_LastSent >= self->m_Heartbeat.interval)
                self->queue(encode_frame(ClientMessage(Ping{})));
            self->arm_heartbeat();
        });
    }

    // Ends the link once; kOk is the owner's close and is not reported.
    void finish(int errorCode)
    {
        if (m_bFinished)
            return;
        m_bFinished = true;
        m_bEnded = true;
        std::error_code ignored;
        m_Timer.cancel();
        m_Resolver.cancel();
        m_Socket.close(ignored);
        if (errorCode != error::kOk)
            m_pSink->link_closed(errorCode);
        // Releases the sink so that handlers still holding the link do not keep it alive. They
        // must test m_bFinished before using m_pSink, which is null from here on.
        m_pSink.reset();
    }

    asio::io_context& m_Io;
    std::vector<Endpoint> m_vEndpoints;
    Heartbeat m_Heartbeat;
    std::shared_ptr<LinkSink> m_pSink;
    asio::ip::tcp::resolver m_Resolver{m_Io};
    asio::ip::tcp::socket m_Socket{m_Io};
    asio::steady_timer m_Timer{m_Io};
    std::array<std::uint8_t, kFrameHeaderBytes> m_Header{};
    std::vector<std::uint8_t> m_vBody;
    FrameQueue m_Writes;
    Clock::time_point m_LastHeard;
    Clock::time_point m_LastSent;
    std::atomic<bool> m_bEnded = false;  // read by send() on any thread
    bool m_bFinished = false;
    bool m_bConnected = false;
};

// What the client holds: closing it closes the link. The network thread
// outlives the link's last handler.
class TcpLinkHandle final : public Link {
public:
    TcpLinkHandle(std::shared_ptr<NetworkThread> thread, std::shared_ptr<TcpLink> link)
        : m_pThread(std::move(thread)), m_pLink(std::move(link))
    {
    }
    ~TcpLinkHandle() override { m_pLink->close(); }

    bool send(ClientMessage message) override { return m_pLink->send(message); }

private:
    // Declared before the link so that it is released after it: the link uses the thread's
    // io_context by reference.
    std::shared_ptr<NetworkThread> m_pThread;
    std::shared_ptr<TcpLink> m_pLink;
};

class TcpConnector final : public Connector {
public:
    TcpConnector(std::vector<Endpoint> endpoints, Heartbeat heartbeat)
        : m_vEndpoints(std::move(endpoints)), m_Heartbeat(heartbeat)
    {
    }

    std::unique_ptr<Link> open(std::shared_ptr<LinkSink> sink) override
    {
        auto link = std::make_shared<TcpLink>(m_pThread->m_Io, m_vEndpoints, m_Heartbeat, std::move(sink));
        link->start();
        return std::make_unique<TcpLinkHandle>(m_pThread, std::move(link));
    }

private:
    std::vector<Endpoint> m_vEndpoints;
    Heartbeat m_Heartbeat;
    std::shared_ptr<NetworkThread> m_pThread = std::make_shared<NetworkThread>();
};

}  // namespace

std::shared_ptr<Connector> make_tcp_connector(std::vector<Endpoint> endpoints, Heartbeat heartbeat)
{
    return std::make_shared<TcpConnector>(std::move(endpoints), heartbeat);
}

}  // namespace rooms
