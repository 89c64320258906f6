#pragma once

#include "rooms/connection_limits.h"
#include "rooms/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rooms {

class Metrics;
class Service;

struct WebSocketOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 0;  // 0 picks a free one
    // Origins whose pages may connect ("*": any). A browser always sends
    // its page's origin; a request without one is not from a page and is
    // let in.
    std::vector<std::string> allowedOrigins{};
    // Both given: wss, TLS 1.2 or later.
    std::string certificateFile{};
    std::string keyFile{};
    Heartbeat heartbeat;
    // Shared with the process's other listeners; null: one of its own with
    // the default limits.
    std::shared_ptr<ConnectionGate> gate{};
};

// Hosts a Service over WebSocket: each binary message carries exactly one
// frame of the TCP protocol, header included. Runs on a thread of its own.
// A connection the gate turns away is upgraded, told "the server is full"
// and closed.
class WebSocketServer {
public:
    // Throws std::system_error when the address cannot be used and
    // TlsSetupError when the certificate or key cannot.
    WebSocketServer(Service& service, WebSocketOptions options, Metrics* metrics = nullptr);
    // Stops, ending every connection; their players leave their rooms.
    ~WebSocketServer();
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    std::uint16_t port() const;
    bool tls() const;
    // Stops accepting and ends every connection. Safe from any thread; waits
    // until it is done.
    void stop();

    class Impl;

private:
    std::shared_ptr<Impl> m_pImpl;
};

}  // namespace rooms
