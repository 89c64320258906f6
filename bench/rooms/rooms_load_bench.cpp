// Load on tidemark-rooms over 127.0.0.1: many connected clients, some of
// which matchmake by class in waves and play whole games as room events.
// The same load runs twice: against one tidemark-rooms, then spread over
// several front ends sharing one Redis (--front-ends 0 skips that). Prints
// pairs made, events lost or reordered, matchmaking and event round trip
// latencies, the servers' CPU time and memory, and Redis's.
// Exits non-zero when an event was lost or reordered or a run overran.
#include "rooms/client.h"
#include "rooms/connector.h"
#include "rooms/redis/redis_connection.h"
#include "attacks.h"
#include "scratch_redis.h"
#include "server_process.h"

#include <CLI/CLI.hpp>
#include <asio.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClassCount = 18;
constexpr std::uint8_t kMoveKind = 'm';
constexpr rlim_t kFileLimit = 65536;
constexpr std::size_t kConnectorCount = 4;
constexpr std::size_t kConnectBatch = 1000;
// Every client of the load comes from 127.0.0.1.
constexpr const char* kEveryAddress = "--max-connections-per-address=0";
// A creator nobody found leaves and searches again after a patience drawn
// from this range; drawn, so that two lonely creators do not keep missing
// each other in step.
constexpr int kCreatorPatienceMinMs = 500;
constexpr int kCreatorPatienceMaxMs = 3000;

struct BenchOptions {
    int clients = 10'000;
    int players = 3'000;
    int waves = 10;
    int moves = 40;         // per player and game
    double waveGap = 0.5;   // seconds between waves
    double timeLimit = 180; // seconds for each run
    std::string server = TIDEMARK_ROOMS_SERVER;
    int frontEnds = 3;
    std::string redisServer = "/usr/bin/redis-server";
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
}

struct Totals {
    int connected = 0;
    int connectFailures = 0;
    int pairs = 0;
    int finishedGames = 0;
    int eventsSent = 0;
    int eventsReceived = 0;
    int eventsReordered = 0;
    int abandonedGames = 0;   // the opponent left mid-game
    int connectionsLost = 0;
    int researches = 0;       // lonely creators that searched again
    std::vector<double> matchmakingMs;
    std::vector<double> roundTripMs;
};

// One client. Searchers follow the class search of online play: exactly
// their class first, one class wider on each side per miss, and a room of
// their own once the range covers every class.
class BenchPlayer : public rooms::Listener {
public:
    enum class Phase : std::uint8_t { Idle, Searching, Waiting, Playing, Done };

    BenchPlayer(std::shared_ptr<rooms::Connector> connector, Totals& totals, int moves)
        : m_Client(*this, "bench-app", "1.0.0", std::move(connector)), m_Totals(totals), m_nMoves(moves)
    {
    }

    rooms::Client m_Client;
    Phase m_ePhase = Phase::Idle;
    Clock::time_point m_GiveUpAt;

    void start_search(int playerClass, std::chrono::milliseconds patience)
    {
        m_nClass = playerClass;
        m_Patience = patience;
        m_SearchStart = Clock::now();
        search_again();
    }

    void search_again()
    {
        m_ePhase = Phase::Searching;
        m_nTries = 0;
        m_nMyMoves = 0;
        m_nTheirMoves = 0;
        search_step();
    }

    void give_up_waiting()
    {
        if (m_Client.opLeaveRoom())
            ++m_Totals.researches;
        m_ePhase = Phase::Searching;
    }

    void connectReturn(int errorCode, const std::string&) override
    {
        errorCode == 0 ? ++m_Totals.connected : ++m_Totals.connectFailures;
    }

    void connectionErrorReturn(int) override { ++m_Totals.connectionsLost; }

    void joinRandomRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        if (errorCode == 0)
            return;
        ++m_nTries;
        search_step();
    }

    void createRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        if (errorCode != 0) {
            search_again();
            return;
        }
        m_ePhase = Phase::Waiting;
        m_GiveUpAt = Clock::now() + m_Patience;
    }

    void joinRoomEventAction(int, const std::vector<int>& players, const rooms::Player&) override
    {
        if (players.size() < 2 || m_ePhase == Phase::Playing)
            return;
        m_ePhase = Phase::Playing;
        m_PairedAt = Clock::now();
        m_bPairCounted = false;
        if (m_Client.getLocalPlayer().getIsMasterClient())
            send_move();
    }

    void leaveRoomEventAction(int) override
    {
        if (m_ePhase != Phase::Playing)
            return;
        if (m_nMyMoves + m_nTheirMoves > 0) {
            ++m_Totals.abandonedGames;
            m_ePhase = Phase::Done;
            m_Client.opLeaveRoom();
            return;
        }
        // Our creator gave up on the room just as we came in.
        m_Client.opLeaveRoom();
        m_ePhase = Phase::Searching;
    }

    void leaveRoomReturn(int, const std::string&) override
    {
        if (m_ePhase == Phase::Searching)
            search_again();
    }

    void customEventAction(int, std::uint8_t, const std::vector<std::uint8_t>& content) override
    {
        ++m_Totals.eventsReceived;
        count_pair();
        const int number = content.size() == 5 ? content[1] << 8 | content[2] : -1;
        if (content.empty() || content[0] != kMoveKind || number != m_nTheirMoves + 1)
            ++m_Totals.eventsReordered;
        m_nTheirMoves = std::max(m_nTheirMoves, number);
        if (m_nMyMoves > 0)
            m_Totals.roundTripMs.push_back(milliseconds(Clock::now() - m_LastSent));
        if (m_nMyMoves < m_nMoves) {
            send_move();
        }
        if (m_nTheirMoves == m_nMoves && m_nMyMoves == m_nMoves)
            finish();
    }

private:
    // A pair counts once the first event has crossed between its players;
    // matchmaking ended when both were in the room.
    void count_pair()
    {
        if (m_bPairCounted)
            return;
        m_bPairCounted = true;
        m_Totals.matchmakingMs.push_back(milliseconds(m_PairedAt - m_SearchStart));
        if (m_Client.getLocalPlayer().getIsMasterClient())
            ++m_Totals.pairs;
    }

    void search_step()
    {
        const int low = m_nClass - m_nTries;
        const int high = m_nClass + m_nTries;
        if (low <= 0 && high >= kClassCount + 1) {
            rooms::RoomOptions options;
            options.customProperties = {{"C0", m_nClass}};
            options.listedProperties = {"C0"};
            options.lobbyName = "mylobby";
            options.lobbyType = rooms::kLobbySql;
            m_Client.opCreateRoom("", options.setMaxPlayers(2));
            return;
        }
        rooms::JoinRandomRequest request;
        request.expectedProperties = {{"C0", m_nClass}};
        request.maxPlayers = 2;
        request.lobbyName = "mylobby";
        request.lobbyType = rooms::kLobbySql;
        request.sqlFilter = m_nTries == 0 ? "C0 = " + std::to_string(m_nClass)
                                          : std::to_string(std::max(1, low)) + " <= C0 AND C0 <= " +
                                                std::to_string(std::min(kClassCount, high));
        m_Client.opJoinRandomRoom(request);
    }

    void send_move()
    {
        ++m_nMyMoves;
        const std::array<std::uint8_t, 5> content = {kMoveKind, static_cast<std::uint8_t>(m_nMyMoves >> 8),
                                                     static_cast<std::uint8_t>(m_nMyMoves), 0, 0};
        m_LastSent = Clock::now();
        if (m_Client.opRaiseEvent(content, 0))
            ++m_Totals.eventsSent;
        if (m_nTheirMoves == m_nMoves && m_nMyMoves == m_nMoves)
            finish();
    }

    void finish()
    {
        m_ePhase = Phase::Done;
        if (m_Client.getLocalPlayer().getIsMasterClient())
            ++m_Totals.finishedGames;
        m_Client.opLeaveRoom();
    }

    Totals& m_Totals;
    int m_nMoves;
    int m_nClass = 1;
    int m_nTries = 0;
    int m_nMyMoves = 0;
    int m_nTheirMoves = 0;
    bool m_bPairCounted = false;
    std::chrono::milliseconds m_Patience{kCreatorPatienceMaxMs};
    Clock::time_point m_SearchStart;
    Clock::time_point m_PairedAt;
    Clock::time_point m_LastSent;
};

// Each side of every connection is a descriptor, in this process and in the
// server (which inherits the limit). Without the privilege to raise the hard
// limit, the soft one goes up to it.
void raise_file_limit()
{
    rlimit limit{kFileLimit, kFileLimit};
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
        return;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    std::cerr << "open-file limit " << limit.rlim_cur << "\n";
}

void service_all(std::vector<std::unique_ptr<BenchPlayer>>& players)
{
    for (auto& player : players)
        player->m_Client.service();
}

struct Figures {
    Totals totals;
    int gamesWanted = 0;
    double connectSeconds = 0;
    double playSeconds = 0;
    double cpuGames = 0;
    long idleKib = 0;
    long connectedKib = 0;
    bool overran = false;

    bool clean() const
    {
        return totals.eventsSent == totals.eventsReceived && totals.eventsReordered == 0 && !overran &&
               totals.finishedGames == gamesWanted;
    }
};

double cpu_seconds(const std::vector<ServerProcess*>& servers)
{
    double total = 0;
    for (const ServerProcess* server : servers)
        total += server->cpu_seconds();
    return total;
}

long resident_kib(const std::vector<ServerProcess*>& servers)
{
    long total = 0;
    for (const ServerProcess* server : servers)
        total += server->resident_kib();
    return total;
}

// The whole load against `frontEnds`, clients spread evenly over them.
Figures run_load(const BenchOptions& options, const std::vector<ServerProcess*>& frontEnds)
{
    Figures figures;
    Totals& totals = figures.totals;
    figures.idleKib = resident_kib(frontEnds);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.timeLimit));

    std::vector<std::shared_ptr<rooms::Connector>> connectors;
    for (std::size_t i = 0; i < kConnectorCount * frontEnds.size(); ++i)
        connectors.push_back(
            rooms::make_tcp_connector({rooms::Endpoint{"127.0.0.1", frontEnds[i % frontEnds.size()]->port()}}));
    std::vector<std::unique_ptr<BenchPlayer>> players;

    // Connect everyone, a batch at a time so the listen queue keeps up.
    const auto connectStart = Clock::now();
    while (static_cast<int>(players.size()) < options.clients && Clock::now() < deadline) {
        const std::size_t batchEnd = std::min(players.size() + kConnectBatch, static_cast<std::size_t>(options.clients));
        while (players.size() < batchEnd) {
            auto& player = players.emplace_back(
                std::make_unique<BenchPlayer>(connectors[players.size() % connectors.size()], totals, options.moves));
            player->m_Client.connect(std::to_string(players.size()), "bench" + std::to_string(players.size()));
        }
        while (totals.connected + totals.connectFailures < static_cast<int>(batchEnd) && Clock::now() < deadline) {
            service_all(players);
            std::this_thread::sleep_for(1ms);
        }
    }
    figures.connectSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
    std::cerr << "connected " << totals.connected << " in " << figures.connectSeconds << " s" << std::endl;
    std::this_thread::sleep_for(200ms);
    figures.connectedKib = resident_kib(frontEnds);
    const double cpuBeforeGames = cpu_seconds(frontEnds);

    // Matchmaking in waves, games as they pair up.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> classes(1, kClassCount);
    std::uniform_int_distribution<int> patience(kCreatorPatienceMinMs, kCreatorPatienceMaxMs);
    const int perWave = options.players / options.waves;
    const auto gap = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.waveGap));
    const auto playStart = Clock::now();
    int started = 0;
    int wave = 0;
    figures.gamesWanted = options.players / 2;
    while (totals.finishedGames + totals.abandonedGames < figures.gamesWanted && Clock::now() < deadline) {
        if (wave < options.waves && Clock::now() >= playStart + wave * gap) {
            const int waveEnd = wave + 1 == options.waves ? options.players : started + perWave;
            for (; started < waveEnd; ++started)
                players[static_cast<std::size_t>(started)]->start_search(classes(random),
                                                                      std::chrono::milliseconds(patience(random)));
            ++wave;
        }
        service_all(players);
        const auto now = Clock::now();
        for (int i = 0; i < started; ++i) {
            BenchPlayer& player = *players[static_cast<std::size_t>(i)];
            if (player.m_ePhase == BenchPlayer::Phase::Waiting && now > player.m_GiveUpAt)
                player.give_up_waiting();
        }
        std::this_thread::sleep_for(1ms);
    }
    figures.playSeconds = std::chrono::duration<double>(Clock::now() - playStart).count();
    figures.cpuGames = cpu_seconds(frontEnds) - cpuBeforeGames;
    // Let anything still in flight arrive before counting.
    const auto settle = Clock::now() + 500ms;
    while (Clock::now() < settle) {
        service_all(players);
        std::this_thread::sleep_for(1ms);
    }
    figures.overran = Clock::now() >= deadline;
    players.clear();
    return figures;
}

void print_figures(const std::string& title, const BenchOptions& options, const Figures& figures,
                   const std::vector<ServerProcess*>& frontEnds)
{
    const Totals& totals = figures.totals;
    std::printf("== %s\n", title.c_str());
    std::printf("clients connected            %d of %d (%d failed) in %.1f s\n", totals.connected, options.clients,
                totals.connectFailures, figures.connectSeconds);
    std::printf("connections lost             %d\n", totals.connectionsLost);
    std::printf("matchmaking players          %d in %d waves, %.1f s apart\n", options.players, options.waves,
                options.waveGap);
    std::printf("pairs made                   %d (wanted %d; %d lonely creators searched again)\n", totals.pairs,
                figures.gamesWanted, totals.researches);
    std::printf("games finished               %d of %d moves each side (%d abandoned) in %.1f s\n",
                totals.finishedGames, options.moves, totals.abandonedGames, figures.playSeconds);
    std::printf("events sent / received       %d / %d\n", totals.eventsSent, totals.eventsReceived);
    std::printf("events lost                  %d\n", totals.eventsSent - totals.eventsReceived);
    std::printf("events reordered             %d\n", totals.eventsReordered);
    std::printf("matchmaking latency          p50 %.1f ms, p99 %.1f ms\n", percentile(totals.matchmakingMs, 0.50),
                percentile(totals.matchmakingMs, 0.99));
    std::printf("event round trip             p50 %.2f ms, p99 %.2f ms (%zu samples)\n",
                percentile(totals.roundTripMs, 0.50), percentile(totals.roundTripMs, 0.99), totals.roundTripMs.size());
    std::printf("server CPU                   %.2f s for the games (%.2f s in all, %zu process%s)\n", figures.cpuGames,
                cpu_seconds(frontEnds), frontEnds.size(), frontEnds.size() == 1 ? "" : "es");
    std::printf("server memory                %ld KiB idle, %ld KiB with %d connections: %.1f KiB per connection\n",
                figures.idleKib, figures.connectedKib, totals.connected,
                totals.connected ? static_cast<double>(figures.connectedKib - figures.idleKib) / totals.connected : 0.0);
    if (figures.overran)
        std::printf("the run overran its %.0f s limit\n", options.timeLimit);
}

// The highest memory Redis held for data, in KiB, from INFO.
long peak_kib(const rooms::Endpoint& redis)
{
    const auto link = rooms::RedisConnection::open(redis, 1s, 1s);
    const rooms::RedisReply info = link ? link->command({"INFO", "memory"}) : nullptr;
    if (rooms::is_error(info.get()))
        return 0;
    const std::string text = rooms::reply_text(*info);
    const std::size_t at = text.find("used_memory_peak:");
    return at == std::string::npos ? 0 : std::stol(text.substr(at + 17)) / 1024;
}

}  // namespace

int main(int argc, char** argv)
{
    BenchOptions options;
    CLI::App app{"Load on tidemark-rooms, one process and front ends over Redis: connected clients, matchmaking in "
                 "waves and games as room events"};
    app.add_option("--clients", options.clients, "connected clients")->capture_default_str();
    app.add_option("--players", options.players, "clients that matchmake and play (even)")->capture_default_str();
    app.add_option("--waves", options.waves, "matchmaking waves")->capture_default_str();
    app.add_option("--moves", options.moves, "moves per player and game")->capture_default_str();
    app.add_option("--wave-gap", options.waveGap, "seconds between waves")->capture_default_str();
    app.add_option("--time-limit", options.timeLimit, "seconds before a run is called off")->capture_default_str();
    app.add_option("--server", options.server, "the tidemark-rooms program")->capture_default_str();
    app.add_option("--front-ends", options.frontEnds, "front ends over one Redis in the second run (0: no second run)")
        ->capture_default_str();
    app.add_option("--redis-server", options.redisServer, "the redis-server program")->capture_default_str();
    AttackOptions attack;
    app.add_option("--attack", attack.kind,
                   "instead of the load, one attack: never-reading, connections or flood (see attacks.h)");
    app.add_option("--server-arg", attack.serverArguments, "a flag for the attacked server (repeatable)");
    app.add_option("--attack-rooms", attack.rooms, "never-reading: rooms")->capture_default_str();
    app.add_option("--attack-seconds", attack.seconds, "never-reading and flood: seconds")->capture_default_str();
    app.add_option("--attack-descriptors", attack.descriptors, "connections: the server's open-file limit")
        ->capture_default_str();
    app.add_option("--attack-connections", attack.connections, "connections: how many")->capture_default_str();
    app.add_option("--attack-flooders", attack.flooders, "flood: clients")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (!attack.kind.empty()) {
        raise_file_limit();
        attack.server = options.server;
        return run_attack(attack);
    }
    options.players = std::min(options.players, options.clients) / 2 * 2;
    options.waves = std::max(1, options.waves);

    raise_file_limit();
    bool clean = true;
    {
        ServerProcess server(options.server, {"--port=0", kEveryAddress});
        const Figures figures = run_load(options, {&server});
        print_figures("one tidemark-rooms", options, figures, {&server});
        clean = figures.clean();
    }
    if (options.frontEnds <= 0)
        return clean ? 0 : 1;

    const test_support::ScratchRedis redis(options.redisServer, {"--maxclients", "1000"});
    if (!redis.process())
        throw std::runtime_error("redis-server did not start");
    const pid_t redisPid = redis.process()->pid();
    const std::string address = "127.0.0.1:" + std::to_string(redis.endpoint().port);
    std::vector<std::unique_ptr<ServerProcess>> frontEnds;
    std::vector<ServerProcess*> servers;
    for (int i = 0; i < options.frontEnds; ++i)
        servers.push_back(
            frontEnds.emplace_back(std::make_unique<ServerProcess>(options.server, std::vector<std::string>{
                                                                                       "--port=0", kEveryAddress, "--redis", address}))
                .get());
    // Front ends turn players away until they have registered with Redis.
    std::this_thread::sleep_for(1s);
    const double redisCpuBefore = cpu_seconds(redisPid);
    const Figures figures = run_load(options, servers);
    print_figures(std::to_string(options.frontEnds) + " front ends over one Redis", options, figures, servers);
    std::printf("redis CPU                    %.2f s for the run\n", cpu_seconds(redisPid) - redisCpuBefore);
    std::printf("redis memory                 %ld KiB resident, %ld KiB peak of data\n", test_support::resident_kib(redisPid),
                peak_kib(redis.endpoint()));
    return clean && figures.clean() ? 0 : 1;
}
