#pragma once

#include "rooms/client.h"
#include "rooms/connection_limits.h"
#include "rooms/memory_service.h"
#include "rooms/redis/redis_service.h"
#include "rooms/tcp_server.h"
#include "scratch_redis.h"

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rooms::testing {

using namespace std::chrono_literals;

// Short enough that time-out tests take a fraction of a second.
inline constexpr Heartbeat kTestHeartbeat{std::chrono::milliseconds(40), std::chrono::milliseconds(300)};
inline constexpr const char* kAppId = "3b8f2a61-5c4d-4e7a-9f10-c2d6e8a4b7f3";
inline constexpr const char* kAppVersion = "1.0.0";
inline constexpr std::chrono::milliseconds kPatience{3000};

// A player: a client and a listener that writes every callback down as one
// line, e.g. "joined 3 [1 3]" or "event 1 0 [109 1 2 3 4]".
class TestPlayer : public Listener {
public:
    TestPlayer(std::shared_ptr<Connector> connector, std::string appId = kAppId, std::string appVersion = kAppVersion);

    Client m_Client;

    // Every callback so far, oldest first.
    std::vector<std::string> log() const;
    bool saw(const std::string& line) const;
    int count(const std::string& line) const;
    // Lines starting with `prefix`.
    std::vector<std::string> lines_starting(const std::string& prefix) const;
    void clear_log();

    // The events received, as (sender, content).
    std::vector<std::pair<int, std::vector<std::uint8_t>>> events() const;

    int number() const { return m_Client.getLocalPlayer().number; }

    void connectReturn(int errorCode, const std::string& errorString) override;
    void disconnectReturn() override;
    void connectionErrorReturn(int errorCode) override;
    void clientErrorReturn(int errorCode) override;
    void serverErrorReturn(int errorCode) override;
    void createRoomReturn(int localPlayerNumber, const Properties& properties, int errorCode,
                          const std::string& errorString) override;
    void joinRandomRoomReturn(int localPlayerNumber, const Properties& properties, int errorCode,
                              const std::string& errorString) override;
    void joinRandomOrCreateRoomReturn(int localPlayerNumber, const Properties& properties, int errorCode,
                                      const std::string& errorString) override;
    void joinRoomEventAction(int playerNumber, const std::vector<int>& playerNumbers, const Player& player) override;
    void leaveRoomEventAction(int playerNumber) override;
    void onMasterClientChanged(int newMasterNumber, int oldMasterNumber) override;
    void leaveRoomReturn(int errorCode, const std::string& errorString) override;
    void customEventAction(int playerNumber, std::uint8_t eventCode, const std::vector<std::uint8_t>& content) override;

private:
    void write(std::string line);

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_vLog;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> m_vEvents;
};

// Services `players` until `done` holds or `patience` runs out; returns `done()`.
bool pump_until(std::initializer_list<TestPlayer*> players, const std::function<bool()>& done,
                std::chrono::milliseconds patience = kPatience);
// Services `players` for `duration`.
void pump_for(std::initializer_list<TestPlayer*> players, std::chrono::milliseconds duration);

// Connects and waits for the answer; true when connected.
bool connect(TestPlayer& player, const std::string& userName = "player");

// Passes links on to `connector`, except that while a Hold lives every
// open() waits: a client is kept inside connect(), its lock taken, at a
// moment the test picks.
class HeldConnector final : public Connector {
public:
    explicit HeldConnector(std::shared_ptr<Connector> connector) : m_pConnector(std::move(connector)) {}

    class [[nodiscard]] Hold {
    public:
        explicit Hold(HeldConnector& connector) : m_Connector(connector) {}
        ~Hold() { m_Connector.set_held(false); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        HeldConnector& m_Connector;
    };
    Hold hold();

    std::unique_ptr<Link> open(std::shared_ptr<LinkSink> sink) override;
    // True once an open() is waiting on a hold, within `patience`.
    bool wait_until_held(std::chrono::milliseconds patience = kPatience);

private:
    void set_held(bool bHeld);

    std::shared_ptr<Connector> m_pConnector;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bHeld = false;
    int m_nWaiting = 0;
};

// The SQL lobby and room properties online play uses.
RoomOptions class_room(int playerClass);
JoinRandomRequest class_search(const std::string& filter);

// Draws 0, 1, 2, ... for a service's random choices: n joins in a row
// among the same n matching rooms take each of them once.
RandomSource counting_draws();

// A tidemark-rooms in this process: a service behind a TCP server on a
// free port of 127.0.0.1, run by a thread of its own.
class RunningServer {
public:
    explicit RunningServer(std::uint16_t port = 0, Heartbeat heartbeat = kTestHeartbeat,
                           RandomSource random = counting_draws(), std::shared_ptr<ConnectionGate> gate = nullptr);
    ~RunningServer();

    std::uint16_t port() const { return m_nPort; }
    Service& service() { return m_Service; }

private:
    asio::io_context m_Io;
    MemoryService m_Service;
    std::optional<TcpServer> m_Server;
    std::uint16_t m_nPort = 0;
    std::thread m_Thread;
};

// The two ways a client reaches a service, for the behaviour suite.
class InProcessTransport {
public:
    std::shared_ptr<Connector> connector() { return make_in_process_connector(m_Service); }

private:
    MemoryService m_Service{{}, counting_draws()};
};

class TcpTransport {
public:
    std::shared_ptr<Connector> connector() { return m_pConnector; }

private:
    RunningServer m_Server;
    std::shared_ptr<Connector> m_pConnector =
        make_tcp_connector({Endpoint{"127.0.0.1", m_Server.port()}}, kTestHeartbeat);
};

// One redis-server for every test of this program, started on first use.
test_support::ScratchRedis& shared_redis();

// Quick enough for outage and liveness tests.
inline constexpr RedisTiming kTestRedisTiming{std::chrono::milliseconds(300), std::chrono::milliseconds(600),
                                              std::chrono::milliseconds(100), std::chrono::milliseconds(20)};

// A front end on `redis`, once it has registered.
std::unique_ptr<RedisService> redis_front_end(const Endpoint& redis, Service::LogLine log = {},
                                             RandomSource random = counting_draws());
// True when `service` takes joins before `patience` runs out.
bool wait_available(const RedisService& service, std::chrono::milliseconds patience = kPatience);

// Two front ends sharing one Redis, players placed on them in turn, so
// that most rooms span both.
class RedisTransport {
public:
    RedisTransport();
    std::shared_ptr<Connector> connector();
    bool ready() const { return m_vFrontEnds.size() == 2; }

private:
    std::vector<std::unique_ptr<RedisService>> m_vFrontEnds;
    std::size_t m_nNext = 0;
};

}  // namespace rooms::testing
