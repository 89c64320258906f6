#include "websocket_transport.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rooms::testing {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The relay's first line: the port it listens on.
std::uint16_t read_port(int input)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{input, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        char c = 0;
        if (read(input, &c, 1) != 1)
            return 0;
        if (c == '\n')
            return static_cast<std::uint16_t>(std::atoi(line.c_str()));
        line += c;
    }
    return 0;
}

}  // namespace

bool WebSocketRelay::installed()
{
    return access(kPython, X_OK) == 0 && std::system("/usr/bin/python3 -c 'import websockets' 2>/dev/null") == 0;
}

WebSocketRelay::WebSocketRelay(const std::string& url, const std::string& caFile)
{
    if (!installed())
        return;
    int ends[2];
    if (pipe(ends) != 0)
        return;
    m_nPid = fork();
    if (m_nPid == 0) {
        // Gone with the test program, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl(kPython, kPython, TIDEMARK_WEBSOCKET_RELAY, url.c_str(), caFile.c_str(), nullptr);
        _exit(127);
    }
    close(ends[1]);
    m_nPort = read_port(ends[0]);
    close(ends[0]);
}

WebSocketRelay::~WebSocketRelay()
{
    if (m_nPid <= 0)
        return;
    kill(m_nPid, SIGKILL);
    waitpid(m_nPid, nullptr, 0);
}

MixedWebSocketTransport::MixedWebSocketTransport()
    : m_pTcp(make_tcp_connector({Endpoint{"127.0.0.1", m_Server.port()}}, kTestHeartbeat)),
      m_pWebSocket(make_tcp_connector({Endpoint{"127.0.0.1", m_Relay.port()}}, kTestHeartbeat))
{
}

std::shared_ptr<Connector> MixedWebSocketTransport::connector()
{
    return m_nNext++ % 2 == 0 ? m_pTcp : m_pWebSocket;
}

}  // namespace rooms::testing
