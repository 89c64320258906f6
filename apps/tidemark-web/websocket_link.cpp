// Room links over the browser's WebSockets. A socket belongs to the page's
// main thread: everything here runs there, and send() and close() from other
// threads queue their part for it without waiting.
#include "websocket_link.h"

#include <emscripten.h>
#include <emscripten/threading.h>
#include <emscripten/websocket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "frame_stream.h"
#include "rooms/link.h"
#include "rooms/protocol.h"

namespace tidemark {
namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned short kNormalClosure = 1000;

// window exists only on the main thread, so this must be called there, as try_endpoint does
// through socket_url.
EM_JS(int, page_is_secure, (), { return window.location.protocol === "https:" ? 1 : 0; });

// Takes ownership of the function on_main_thread allocated, so it is freed once it has run.
void run_task(void* task)
{
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(task));
    (*owned)();
}

// Runs `task` on the main thread, later, in the order queued.
void on_main_thread(std::function<void()> task)
{
    // The C callbacks carry a single void*, so the function travels as a heap pointer that
    // run_task deletes.
    auto* owned = new std::function<void()>(std::move(task));
    // Even on the main thread the task is queued rather than called, so it does not run inside its
    // caller, which may be a sink in the middle of link_received.
    if (emscripten_is_main_runtime_thread())
        emscripten_async_call(run_task, owned, 0);
    else
        emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, run_task, owned);
}

std::string socket_url(const rooms::Endpoint& endpoint)
{
    const bool bBracketed = endpoint.host.find(':') != std::string::npos;
    const std::string host = bBracketed ? "[" + endpoint.host + "]" : endpoint.host;
    return std::string(page_is_secure() ? "wss://" : "ws://") + host + ":" + std::to_string(endpoint.port);
}

// One run through the endpoints and the connection it leads to. Start, send and close queue their
// work for the main thread, so the fields need no lock apart from the atomic m_bEnded. Endpoints
// are tried in order until one opens; the link then stays with that one until finish ends it for
// good.
class WebSocketLink : public std::enable_shared_from_this<WebSocketLink> {
public:
    WebSocketLink(std::vector<rooms::Endpoint> endpoints, rooms::Heartbeat heartbeat,
                  std::shared_ptr<rooms::LinkSink> sink)
        : m_vEndpoints(std::move(endpoints)), m_Heartbeat(heartbeat), m_pSink(std::move(sink))
    {
    }

    // Needs a shared_ptr to exist already because of shared_from_this, so it cannot be called from
    // the constructor.
    void start()
    {
        on_main_thread([self = shared_from_this()] {
            // Kept alive by itself while a socket or timer may call it back.
            self->m_pSelf = self;
            self->m_LastHeard = Clock::now();
            // Checking at half the shorter span limits how late a ping or a timeout is noticed: an
            // interval of 10000 and a timeout of 30000 give a check every 5000 ms.
            const auto period = std::min(self->m_Heartbeat.interval, self->m_Heartbeat.timeout) / 2;
            self->m_nTimer = emscripten_set_interval(check_heartbeat, static_cast<double>(period.count()), self.get());
            self->try_endpoint(0);
        });
    }

    bool send(const rooms::ClientMessage& message)
    {
        // True means only that the frame was queued. If the link finishes before the task runs,
        // queue drops the frame.
        if (m_bEnded)
            return false;
        // The message is encoded on the calling thread, so the task owns plain bytes and does not
        // refer to the caller's message.
        on_main_thread([self = shared_from_this(), frame = rooms::encode_frame(message)]() mutable {
            self->queue(std::move(frame));
        });
        return true;
    }

    void close()
    {
        on_main_thread([self = shared_from_this()] { self->finish(rooms::error::kOk); });
    }

private:
    // Moves on to the endpoint at index, giving up when the list is used up: with two endpoints,
    // index 2 reports kConnectFailed. m_LastHeard is not reset here, so until a socket opens one
    // timeout covers all the attempts together.
    void try_endpoint(std::size_t index)
    {
        if (m_bFinished)
            return;
        drop_socket();
        if (index >= m_vEndpoints.size()) {
            finish(rooms::error::kConnectFailed);
            return;
        }
        m_nEndpoint = index;
        // The attributes only point into this string, so it must live until
        // emscripten_websocket_new returns.
        const std::string url = socket_url(m_vEndpoints[index]);
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = url.c_str();
        attributes.createOnMainThread = EM_TRUE;
        const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
        // Zero or a negative value means no socket was made, so no close event will come to move
        // on to the next endpoint.
        if (socket <= 0) {
            try_endpoint(index + 1);
            return;
        }
        m_nSocket = socket;
        emscripten_websocket_set_onopen_callback(socket, this, opened);
        emscripten_websocket_set_onmessage_callback(socket, this, received);
        emscripten_websocket_set_onerror_callback(socket, this, failed);
        emscripten_websocket_set_onclose_callback(socket, this, closed);
    }

    static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* link)
    {
        auto* self = static_cast<WebSocketLink*>(link);
        self->m_bConnected = true;
        self->m_LastHeard = Clock::now();
        // Sends what was queued while connecting. Even with nothing waiting it sets m_LastSent,
        // which check_heartbeat reads once m_bConnected is true.
        self->write_waiting();
        return EM_TRUE;
    }

    static EM_BOOL received(int, const EmscriptenWebSocketMessageEvent* event, void* link)
    {
        auto* self = static_cast<WebSocketLink*>(link);
        // The protocol is binary, so a text message ends the link just as a refused frame length
        // does.
        if (event->isText || !self->m_Frames.append({event->data, event->numBytes})) {
            self->finish(rooms::error::kProtocolViolation);
            return EM_TRUE;
        }
        // Any accepted bytes count as a sign of life, even part of a frame.
        self->m_LastHeard = Clock::now();
        // One WebSocket message may complete several frames or none, so bodies are taken until
        // next_body has no more.
        while (!self->m_bFinished) {
            std::optional<std::vector<std::uint8_t>> body = self->m_Frames.next_body();
            if (!body)
                break;
            std::optional<rooms::ServerMessage> message = rooms::decode_server_message(*body);
            if (!message) {
                self->finish(rooms::error::kProtocolViolation);
                // finish may have released the last owner of the link, so the loop is left without
                // reading self again.
                break;
            }
            self->m_pSink->link_received(std::move(*message));
        }
        return EM_TRUE;
    }

    // An error is followed by a close; the close decides.
    static EM_BOOL failed(int, const EmscriptenWebSocketErrorEvent*, void*) { return EM_TRUE; }

    static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent*, void* link)
    {
        auto* self = static_cast<WebSocketLink*>(link);
        // Only a link that never opened tries the next endpoint; after opening, a close is final
        // and reconnecting is left to the owner.
        if (self->m_bConnected)
            self->finish(rooms::error::kConnectionLost);
        else
            self->try_endpoint(self->m_nEndpoint + 1);
        return EM_TRUE;
    }

    // A silent service is given up on, a quiet link kept alive with a ping.
    static void check_heartbeat(void* link)
    {
        auto* self = static_cast<WebSocketLink*>(link);
        const Clock::time_point now = Clock::now();
        if (now - self->m_LastHeard > self->m_Heartbeat.timeout) {
            self->finish(self->m_bConnected ? rooms::error::kConnectionLost : rooms::error::kConnectFailed);
            return;
        }
        // Any frame sent resets m_LastSent, so pings go out only when the client has been quiet
        // for a whole interval.
        if (self->m_bConnected && now - self->m_LastSent >= self->m_Heartbeat.interval)
            self->queue(rooms::encode_frame(rooms::ClientMessage(rooms::Ping{})));
    }

    void queue(std::vector<std::uint8_t> frame)
    {
        if (m_bFinished)
            return;
        // Goes through the list even when connected, so frames leave in the order they were
        // queued.
        m_vWaiting.push_back(std::move(frame));
        write_waiting();
    }

    void write_waiting()
    {
        if (!m_bConnected)
            return;
        for (std::vector<std::uint8_t>& frame : m_vWaiting) {
            if (emscripten_websocket_send_binary(m_nSocket, frame.data(), static_cast<std::uint32_t>(frame.size())) !=
                EMSCRIPTEN_RESULT_SUCCESS) {
                // The list is left as it is, since a finished link sends nothing more.
                finish(rooms::error::kConnectionLost);
                return;
            }
        }
        m_vWaiting.clear();
        m_LastSent = Clock::now();
    }

    // Does nothing without a socket, so try_endpoint can call it before the first attempt and
    // finish after a failed one.
    void drop_socket()
    {
        if (m_nSocket <= 0)
            return;
        emscripten_websocket_close(m_nSocket, kNormalClosure, "");
        emscripten_websocket_delete(m_nSocket);
        m_nSocket = 0;
    }

    // Ends the link once; kOk is the owner's close and is not reported.
    void finish(int errorCode)
    {
        if (m_bFinished)
            return;
        // Holds the link until this function returns, as m_pSelf may be its last owner. Callers
        // without a shared_ptr of their own must not touch a member after finish.
        const std::shared_ptr<WebSocketLink> keep = std::move(m_pSelf);
        m_bFinished = true;
        m_bEnded = true;
        // The timer holds a bare pointer to the link, so it must stop before the link can go away.
        if (m_nTimer)
            emscripten_clear_interval(m_nTimer);
        drop_socket();
        if (errorCode != rooms::error::kOk)
            m_pSink->link_closed(errorCode, {});  // a browser tells no more than the code
        // Lets go of the sink now, even if the client keeps its handle for longer.
        m_pSink.reset();
    }

    std::vector<rooms::Endpoint> m_vEndpoints;
    rooms::Heartbeat m_Heartbeat;
    std::shared_ptr<rooms::LinkSink> m_pSink;
    // A deliberate cycle, set by start's task and broken by finish: the socket and timer callbacks
    // hold only bare pointers.
    std::shared_ptr<WebSocketLink> m_pSelf;
    // Zero while there is no socket.
    EMSCRIPTEN_WEBSOCKET_T m_nSocket = 0;
    std::size_t m_nEndpoint = 0;
    long m_nTimer = 0;
    FrameStream m_Frames;
    // Encoded frames not yet handed to the socket, oldest first.
    std::vector<std::vector<std::uint8_t>> m_vWaiting;
    Clock::time_point m_LastHeard;
    Clock::time_point m_LastSent;
    std::atomic<bool> m_bEnded = false;  // read by send() on any thread
    // The main thread's own flag, set together with m_bEnded.
    bool m_bFinished = false;
    bool m_bConnected = false;
};

// What the client holds: dropping it closes the link.
class WebSocketLinkHandle final : public rooms::Link {
public:
    explicit WebSocketLinkHandle(std::shared_ptr<WebSocketLink> link) : m_pLink(std::move(link)) {}
    // Only queues the close; the task's shared_ptr keeps the link alive until it has run.
    ~WebSocketLinkHandle() override { m_pLink->close(); }

    bool send(rooms::ClientMessage message) override { return m_pLink->send(message); }

private:
    std::shared_ptr<WebSocketLink> m_pLink;
};

class WebSocketConnector final : public rooms::Connector {
public:
    WebSocketConnector(std::vector<rooms::Endpoint> endpoints, rooms::Heartbeat heartbeat)
        : m_vEndpoints(std::move(endpoints)), m_Heartbeat(heartbeat)
    {
    }

    // Returns before any connection exists. The handle can be used for sending at once, and a
    // failure to connect arrives through the sink's link_closed, not as a null result.
    std::unique_ptr<rooms::Link> open(std::shared_ptr<rooms::LinkSink> sink) override
    {
        auto link = std::make_shared<WebSocketLink>(m_vEndpoints, m_Heartbeat, std::move(sink));
        link->start();
        return std::make_unique<WebSocketLinkHandle>(std::move(link));
    }

private:
    std::vector<rooms::Endpoint> m_vEndpoints;
    rooms::Heartbeat m_Heartbeat;
};

}  // namespace

std::shared_ptr<rooms::Connector> make_websocket_connector(std::vector<rooms::Endpoint> endpoints,
                                                           rooms::Heartbeat heartbeat)
{
    return std::make_shared<WebSocketConnector>(std::move(endpoints), heartbeat);
}

}  // namespace tidemark

// Defined as a member of rooms, so Endpoint and the defaults are looked up there. With a single
// endpoint there is no fallback if it fails.
std::shared_ptr<rooms::Connector> rooms::make_builtin_connector()
{
    return tidemark::make_websocket_connector({Endpoint{kDefaultHost, kDefaultPort}});
}
