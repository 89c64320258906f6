/*
 * Serves canned HTTP replies over raw sockets on a loopback port picked by the kernel, so a test
 * can point a real client at it. One background thread polls the listener, accepts a connection,
 * reads its request head and deals with it before it accepts the next. The test's thread registers
 * answers under a mutex, and a trickled reply gets a thread of its own so that it does not hold up
 * the accept loop. Teardown raises a stop flag, joins the threads and only then closes the sockets
 * still open.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine_test {

// A tiny HTTP/1.1 server on 127.0.0.1 for one test. It answers each path it
// was given with its status and body and closes the connection; the path
// kSilentPath is accepted and never answered; kTricklePath answers 200 with
// a long body sent a byte every kTrickleInterval (2 bytes a second), until
// the client goes; any other path gets a 404.
class LocalHttpServer {
public:
    static constexpr const char* kSilentPath = "/silent";
    static constexpr const char* kTricklePath = "/trickle";
    static constexpr std::chrono::milliseconds kTrickleInterval{500};

    LocalHttpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the kernel choose a free port, so test processes running side by side do not
        // collide; getsockname() then tells which one it was.
        sockaddr_in address = loopback(0);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, kBacklog);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses m_listener. The socket already listens, so a client
        // that connects early waits in the backlog.
        m_thread = std::thread([this] { serve(); });
    }
    ~LocalHttpServer()
    {
        // The order matters: once the serving thread has been joined nobody adds to m_trickles or
        // m_held, so both can be walked without a lock. A trickle thread sees the flag only after
        // its sleep, so this may take about half a second.
        m_stopping = true;
        m_thread.join();
        for (std::thread& trickle : m_trickles)
            trickle.join();
        for (const int connection : m_held)
            ::close(connection);
        ::close(m_listener);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void answer(const std::string& path, int status, std::string body)
    {
        const std::lock_guard lock(m_mutex);
        m_answers[path] = Answer{status, std::move(body)};
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }
    // Connections accepted so far.
    int connections() const { return m_connections; }

    // A port on 127.0.0.1 where nothing listens.
    static int closed_port()
    {
        // Binding without listen() only makes the kernel name a free port; closing gives it back,
        // so a connection there is refused.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        return ntohs(address.sin_port);
    }

private:
    struct Answer {
        int status = 0;
        std::string body;
    };

    static constexpr int kBacklog = 16;
    static constexpr int kPollMilliseconds = 20;
    static constexpr std::size_t kReadChunk = 4096;

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void serve()
    {
        while (!m_stopping) {
            pollfd waiting{m_listener, POLLIN, 0};
            // 0 is a timeout and a negative result an error; both go back to check m_stopping,
            // which the destructor waits for.
            if (::poll(&waiting, 1, kPollMilliseconds) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++m_connections;
            handle(connection);
        }
    }

    void handle(int connection)
    {
        const std::string path = read_request_path(connection);
        if (path == kSilentPath) {
            m_held.push_back(connection);
            return;
        }
        if (path == kTricklePath) {
            m_trickles.emplace_back([this, connection] { trickle(connection); });
            return;
        }
        // A copy made under the lock, so the send below does not block answer().
        const Answer answer = answer_for(path);
        const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " Canned\r\nContent-Length: " +
                                  std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(connection);
    }

    void trickle(int connection)
    {
        // At two bytes a second this would take nearly 14 hours, so the client's own limit ends
        // the transfer, not the end of the body.
        constexpr int kDeclaredBytes = 100000;
        const std::string head = "HTTP/1.1 200 Slow\r\nContent-Length: " + std::to_string(kDeclaredBytes) + "\r\n\r\n";
        bool bClientThere = ::send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        while (bClientThere && !m_stopping) {
            std::this_thread::sleep_for(kTrickleInterval);
            bClientThere = ::send(connection, "x", 1, MSG_NOSIGNAL) == 1;
        }
        ::close(connection);
    }

    Answer answer_for(const std::string& path)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_answers.find(path);
        return found == m_answers.end() ? Answer{404, "not here"} : found->second;
    }

    // Reads up to the end of the request head; returns the request line's path.
    static std::string read_request_path(int connection)
    {
        std::string head;
        char chunk[kReadChunk];
        // The whole text so far is searched each time, so a blank line split between two reads is
        // still found.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t received = ::recv(connection, chunk, sizeof chunk, 0);
            if (received <= 0)
                return {};
            head.append(chunk, static_cast<std::size_t>(received));
        }
        // For "GET /a HTTP/1.1" the first space is at 3, start is 4 and the next space is at 6,
        // which gives "/a". A query string stays part of the path.
        const std::size_t start = head.find(' ') + 1;
        return head.substr(start, head.find(' ', start) - start);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_connections = 0;
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<int> m_held;
    std::vector<std::thread> m_trickles;  // serving thread only, until joined
    std::thread m_thread;
};

}  // namespace engine_test
