/*
 * Starts a relay process in front of a WebSocket URL and hands out connectors that alternate
 * between plain TCP and that relay. Without a running relay its port stays 0 and ready() is false.
 */
#include "websocket_transport.h"

#include <signal.h>
#include <unistd.h>

namespace rooms::testing {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

bool WebSocketRelay::installed()
{
    return access(kPython, X_OK) == 0 && std::system("/usr/bin/python3 -c 'import websockets' 2>/dev/null") == 0;
}

WebSocketRelay::WebSocketRelay(const std::string& url, const std::string& caFile)
{
    if (!installed())
        return;
    m_pProcess = std::make_unique<test_support::ChildProcess>(
        kPython, std::vector<std::string>{TIDEMARK_WEBSOCKET_RELAY, url, caFile},
        test_support::ChildProcess::Options{test_support::ChildProcess::Output::Read, SIGKILL, SIGKILL});
    // Its first line is the port it listens on.
    const std::optional<std::string> port = m_pProcess->line(kPatience);
    // No line within kPatience gives 0, the same as a relay that never started.
    m_nPort = port ? static_cast<std::uint16_t>(std::atoi(port->c_str())) : 0;
}

MixedWebSocketTransport::MixedWebSocketTransport()
    : m_pTcp(make_tcp_connector({Endpoint{"127.0.0.1", m_Server.port()}}, kTestHeartbeat)),
      m_pWebSocket(make_tcp_connector({Endpoint{"127.0.0.1", m_Relay.port()}}, kTestHeartbeat))
{
}

std::shared_ptr<Connector> MixedWebSocketTransport::connector()
{
    // Calls 0, 2 and 4 get TCP, calls 1, 3 and 5 the relay.
    return m_nNext++ % 2 == 0 ? m_pTcp : m_pWebSocket;
}

}  // namespace rooms::testing
