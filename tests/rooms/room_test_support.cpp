/*
 * Gives room tests recording players and services to connect them to. A player turns its callbacks
 * into text lines under a mutex; tests pump its client until the line they wait for is in the log.
 * A connector can hold link opening at a chosen moment. Services are reached in three ways: in
 * process, through a TCP server on its own thread, or through two front ends on one Redis that is
 * started once and flushed for each transport.
 */
#include "room_test_support.h"

#include "rooms/link.h"

#include <sstream>

namespace rooms::testing {
namespace {

template <typename Numbers>
std::string list(const Numbers& numbers)
{
    // The cast makes bytes print as numbers, since a stream would write a uint8_t as a character.
    // The separator is empty before the first number only, so {109, 1, 2} gives "[109 1 2]" and an
    // empty list gives "[]".
    std::ostringstream text;
    text << "[";
    const char* separator = "";
    for (const auto number : numbers) {
        text << separator << static_cast<int>(number);
        separator = " ";
    }
    text << "]";
    return text.str();
}

}  // namespace

TestPlayer::TestPlayer(std::shared_ptr<Connector> connector, std::string appId, std::string appVersion)
    : m_Client(*this, std::move(appId), std::move(appVersion), std::move(connector))
{
}

std::vector<std::string> TestPlayer::log() const
{
    // The copy is made under the lock, so the caller can walk it while later callbacks append to
    // the log.
    const std::lock_guard lock(m_Mutex);
    return m_vLog;
}

bool TestPlayer::saw(const std::string& line) const
{
    // Takes no lock here because count() takes it, and the mutex is not recursive. The whole line
    // must match, so "connect" does not find "connect 0".
    return count(line) > 0;
}

int TestPlayer::count(const std::string& line) const
{
    const std::lock_guard lock(m_Mutex);
    return static_cast<int>(std::count(m_vLog.begin(), m_vLog.end(), line));
}

std::vector<std::string> TestPlayer::lines_starting(const std::string& prefix) const
{
    const std::lock_guard lock(m_Mutex);
    std::vector<std::string> lines;
    for (const std::string& line : m_vLog)
        if (line.starts_with(prefix))
            lines.push_back(line);
    return lines;
}

void TestPlayer::clear_log()
{
    // Lines and events are cleared under one lock, so no reader sees one emptied without the
    // other.
    const std::lock_guard lock(m_Mutex);
    m_vLog.clear();
    m_vEvents.clear();
}

std::vector<std::pair<int, std::vector<std::uint8_t>>> TestPlayer::events() const
{
    const std::lock_guard lock(m_Mutex);
    return m_vEvents;
}

void TestPlayer::write(std::string line)
{
    const std::lock_guard lock(m_Mutex);
    m_vLog.push_back(std::move(line));
}

void TestPlayer::connectReturn(int errorCode, const std::string&)
{
    write("connect " + std::to_string(errorCode));
}

void TestPlayer::disconnectReturn()
{
    write("disconnect");
}

void TestPlayer::connectionErrorReturn(int errorCode)
{
    write("connection error " + std::to_string(errorCode));
}

void TestPlayer::clientErrorReturn(int errorCode)
{
    write("client error " + std::to_string(errorCode));
}

void TestPlayer::serverErrorReturn(int errorCode)
{
    write("server error " + std::to_string(errorCode));
}

void TestPlayer::createRoomReturn(int, const Properties&, int errorCode, const std::string&)
{
    write("create " + std::to_string(errorCode));
}

void TestPlayer::joinRandomRoomReturn(int, const Properties&, int errorCode, const std::string&)
{
    write("join random " + std::to_string(errorCode));
}

void TestPlayer::joinRandomOrCreateRoomReturn(int, const Properties&, int errorCode, const std::string&)
{
    write("join or create " + std::to_string(errorCode));
}

void TestPlayer::joinRoomEventAction(int playerNumber, const std::vector<int>& playerNumbers, const Player&)
{
    write("joined " + std::to_string(playerNumber) + " " + list(playerNumbers));
}

void TestPlayer::leaveRoomEventAction(int playerNumber)
{
    write("left " + std::to_string(playerNumber));
}

void TestPlayer::onMasterClientChanged(int newMasterNumber, int oldMasterNumber)
{
    write("master " + std::to_string(newMasterNumber) + " after " + std::to_string(oldMasterNumber));
}

void TestPlayer::leaveRoomReturn(int errorCode, const std::string&)
{
    write("leave " + std::to_string(errorCode));
}

void TestPlayer::customEventAction(int playerNumber, std::uint8_t eventCode, const std::vector<std::uint8_t>& content)
{
    {
        // The inner scope frees the mutex before write() locks it again; holding it across that
        // call would deadlock. Storing the event first means that a test which sees the line can
        // already read the content.
        const std::lock_guard lock(m_Mutex);
        m_vEvents.emplace_back(playerNumber, content);
    }
    write("event " + std::to_string(playerNumber) + " " + std::to_string(eventCode) + " " + list(content));
}

bool pump_until(std::initializer_list<TestPlayer*> players, const std::function<bool()>& done,
                std::chrono::milliseconds patience)
{
    // The order within a round matters: service, then check, then look at the clock. So `done` is
    // checked at least once, after a round of service, even when `patience` is zero. The steady
    // clock keeps changes of the system time out of the wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (TestPlayer* player : players)
            player->m_Client.service();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

void pump_for(std::initializer_list<TestPlayer*> players, std::chrono::milliseconds duration)
{
    // A condition that is never met makes the wait run its full length; the false it returns means
    // nothing here.
    pump_until(players, [] { return false; }, duration);
}

bool connect(TestPlayer& player, const std::string& userName)
{
    if (!player.m_Client.connect("1766500000", userName))
        return false;
    // The prefix also matches "connection error ...", so a failed connection ends the wait early
    // instead of using up the patience. The log is not cleared first: a player that connects again
    // needs clear_log() beforehand, or its old line answers at once.
    pump_until({&player}, [&] { return !player.lines_starting("connect").empty(); });
    return player.saw("connect 0");
}

HeldConnector::Hold HeldConnector::hold()
{
    // The flag is set before the Hold exists, and the Hold's destructor clears it. It is a flag
    // and not a count, so when two holds overlap the first to end lets every open() go.
    set_held(true);
    return Hold(*this);
}

void HeldConnector::set_held(bool bHeld)
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bHeld = bHeld;
    }
    m_Changed.notify_all();
}

std::unique_ptr<Link> HeldConnector::open(std::shared_ptr<LinkSink> sink)
{
    {
        std::unique_lock lock(m_Mutex);
        // Counts itself and wakes wait_until_held(), which shares this condition variable. With no
        // hold the predicate is already true and the call passes straight through. The lock is
        // dropped before the real open(), so a slow one cannot block set_held().
        ++m_nWaiting;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return !m_bHeld; });
        --m_nWaiting;
    }
    return m_pConnector->open(std::move(sink));
}

bool HeldConnector::wait_until_held(std::chrono::milliseconds patience)
{
    std::unique_lock lock(m_Mutex);
    // Both parts are needed: after a release, m_nWaiting stays above zero until the woken calls
    // get the mutex back.
    return m_Changed.wait_for(lock, patience, [this] { return m_bHeld && m_nWaiting > 0; });
}

RoomOptions class_room(int playerClass)
{
    RoomOptions options;
    options.customProperties = {{"C0", playerClass}};
    options.listedProperties = {"C0"};
    options.lobbyName = "mylobby";
    options.lobbyType = kLobbySql;
    return options.setMaxPlayers(2);
}

JoinRandomRequest class_search(const std::string& filter)
{
    JoinRandomRequest request;
    request.maxPlayers = 2;
    // Lobby name, lobby type and player limit repeat those of class_room(); change them together,
    // or searches and rooms no longer agree.
    request.lobbyName = "mylobby";
    request.lobbyType = kLobbySql;
    request.sqlFilter = filter;
    return request;
}

RandomSource counting_draws()
{
    // Each source starts its own count at 0; `mutable` lets the lambda advance the counter it
    // holds.
    return [next = std::uint32_t{0}]() mutable { return next++; };
}

RunningServer::RunningServer(std::uint16_t port, Heartbeat heartbeat, RandomSource random,
                             std::shared_ptr<ConnectionGate> gate)
    : m_Service({}, std::move(random))
{
    // The server is built before its thread starts, because run() returns as soon as the context
    // has no work. Port 0 asks the system for a free port, so the real number is read back from
    // the server.
    m_Server.emplace(m_Io, m_Service, "127.0.0.1", port, heartbeat, std::move(gate));
    m_nPort = m_Server->port();
    m_Thread = std::thread([this] { m_Io.run(); });
}

RunningServer::~RunningServer()
{
    // The stop is posted so that it runs on the thread that runs the server's handlers. The join
    // must finish before the members go, as that thread uses them, and destroying a joinable
    // std::thread ends the program.
    asio::post(m_Io, [this] {
        m_Server->stop();
        m_Io.stop();
    });
    m_Thread.join();
}

test_support::ScratchRedis& shared_redis()
{
    static test_support::ScratchRedis server;
    return server;
}

std::unique_ptr<RedisService> redis_front_end(const Endpoint& redis, Service::LogLine log, RandomSource random)
{
    auto service = std::make_unique<RedisService>(redis, std::move(log), kTestRedisTiming, std::move(random));
    // The result is not checked: when the patience runs out, the service is returned though it is
    // not yet available.
    wait_available(*service);
    return service;
}

bool wait_available(const RedisService& service, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!service.is_available()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

RedisTransport::RedisTransport()
{
    // Without an installed server the list stays empty and ready() is false. Check ready() before
    // connector(), which divides by the size of the list.
    if (!test_support::ScratchRedis::installed())
        return;
    // Flushed before the front ends start, so that it cannot wipe what they register.
    shared_redis().flush();
    for (int i = 0; i < 2; ++i)
        m_vFrontEnds.push_back(redis_front_end(shared_redis().endpoint()));
}

std::shared_ptr<Connector> RedisTransport::connector()
{
    // With two front ends the calls get 0, 1, 0, 1 and so on.
    return make_in_process_connector(*m_vFrontEnds[m_nNext++ % m_vFrontEnds.size()]);
}

}  // namespace rooms::testing
