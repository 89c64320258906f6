#pragma once

#include "child_process.h"
#include "room_test_support.h"

#include "rooms/websocket_server.h"

#include <memory>
#include <optional>
#include <string>

namespace rooms::testing {

// A process relaying TCP connections to a WebSocket URL, one frame per
// message, with Debian's python3-websockets (websocket_relay.py).
class WebSocketRelay {
public:
    static bool installed();
    // wss:// URLs trust `caFile` only.
    explicit WebSocketRelay(const std::string& url, const std::string& caFile = {});
    WebSocketRelay(const WebSocketRelay&) = delete;
    WebSocketRelay& operator=(const WebSocketRelay&) = delete;

    // 0 when it did not start.
    std::uint16_t port() const { return m_nPort; }

private:
    std::unique_ptr<test_support::ChildProcess> m_pProcess;
    std::uint16_t m_nPort = 0;
};

// One service behind a TCP and a WebSocket listener. Players come in turn
// over TCP and over WebSocket (through the relay), so that every pair of
// the behaviour suite meets across the two.
class MixedWebSocketTransport {
public:
    MixedWebSocketTransport();
    std::shared_ptr<Connector> connector();
    bool ready() const { return m_Relay.port() != 0; }

private:
    RunningServer m_Server;
    WebSocketServer m_WebSocket{m_Server.service(), WebSocketOptions{.heartbeat = kTestHeartbeat}};
    WebSocketRelay m_Relay{"ws://127.0.0.1:" + std::to_string(m_WebSocket.port())};
    std::shared_ptr<Connector> m_pTcp;
    std::shared_ptr<Connector> m_pWebSocket;
    std::size_t m_nNext = 0;
};

}  // namespace rooms::testing
