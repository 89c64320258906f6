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
#include "scratch_directory.h"
#include "scratch_redis.h"
#include "server_process.h"

#include <hiredis/hiredis.h>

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
#include <map>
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
    bool tls = false;       // a second single-server run over TLS
    std::string makeCertificates = TIDEMARK_MAKE_CERTIFICATES;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Takes the samples by value and sorts that copy, so the caller's order stays. The index is
// rounded to the nearest: for 10 samples and 0.99 it is 8.91 + 0.5, cut to 9, the largest. No
// samples give 0.
double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
}

// One object shared by all players, which add to it from their callbacks while main reads it. It
// has no lock, so those callbacks must run on main's thread.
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

// Rooms and searches as online play makes them: two players, the class
// listed as C0, in the game's SQL lobby.
rooms::RoomOptions class_room(int playerClass)
{
    rooms::RoomOptions options;
    options.customProperties = {{"C0", playerClass}};
    options.listedProperties = {"C0"};
    options.lobbyName = "mylobby";
    options.lobbyType = rooms::kLobbySql;
    return options.setMaxPlayers(2);
}

rooms::JoinRandomRequest class_search(const std::string& filter)
{
    rooms::JoinRandomRequest request;
    request.maxPlayers = 2;
    request.lobbyName = "mylobby";
    request.lobbyType = rooms::kLobbySql;
    request.sqlFilter = filter;
    return request;
}

// One client. Searchers follow the class search of online play: exactly
// their class first, one class wider on each side per miss, and a room of
// their own once the range covers every class.
class BenchPlayer : public rooms::Listener {
public:
    // Searching also covers the time between leaving a room and the reply to that, when
    // leaveRoomReturn starts the next search. Waiting means alone in a room of one's own.
    enum class Phase : std::uint8_t { Idle, Searching, Waiting, Playing, Done };

    // m_Client is declared first and so is built before m_Totals is bound; it must not call its
    // listener from its constructor.
    BenchPlayer(std::shared_ptr<rooms::Connector> connector, Totals& totals, int moves)
        : m_Client(*this, "bench-app", "1.0.0", std::move(connector)), m_Totals(totals), m_nMoves(moves)
    {
    }

    rooms::Client m_Client;
    Phase m_ePhase = Phase::Idle;
    // Set when the player's own room is created, and read by main only in the Waiting phase.
    Clock::time_point m_GiveUpAt;

    // The start time is set here and not in search_again, so the matchmaking latency includes all
    // later attempts of the same player.
    void start_search(int playerClass, std::chrono::milliseconds patience)
    {
        m_nClass = playerClass;
        m_Patience = patience;
        m_SearchStart = Clock::now();
        search_again();
    }

    // Begins again at the exact class with the move numbers at zero; class, patience and start
    // time stay.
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
        // Just asks to leave. The new search starts in leaveRoomReturn, which looks for the
        // Searching phase set below.
        if (m_Client.opLeaveRoom())
            ++m_Totals.researches;
        m_ePhase = Phase::Searching;
    }

    void connectReturn(int errorCode, const std::string&) override
    {
        errorCode == 0 ? ++m_Totals.connected : ++m_Totals.connectFailures;
    }

    void connectionErrorReturn(int) override { ++m_Totals.connectionsLost; }

    // Success needs no action here, as joinRoomEventAction starts the game. Any error counts as a
    // miss and widens the range by one class on each side.
    void joinRandomRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        if (errorCode == 0)
            return;
        ++m_nTries;
        search_step();
    }

    void createRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        // Without a room of its own the player goes back to looking for others, from its exact
        // class on.
        if (errorCode != 0) {
            search_again();
            return;
        }
        m_ePhase = Phase::Waiting;
        m_GiveUpAt = Clock::now() + m_Patience;
    }

    void joinRoomEventAction(int, const std::vector<int>& players, const rooms::Player&) override
    {
        // The creator's own entry brings a list of one and is passed over; the game starts when a
        // second player is in.
        if (players.size() < 2 || m_ePhase == Phase::Playing)
            return;
        m_ePhase = Phase::Playing;
        m_PairedAt = Clock::now();
        // Counting is left to the first event received, so a pair that breaks up before that is
        // not counted.
        m_bPairCounted = false;
        // Just one side opens. Each later move answers the other's, so the two sides take turns.
        if (m_Client.getLocalPlayer().getIsMasterClient())
            send_move();
    }

    void leaveRoomEventAction(int) override
    {
        // After a finished game the phase is Done, and the opponent's departure means nothing.
        if (m_ePhase != Phase::Playing)
            return;
        // Once a move has been sent or received the departure ends a real game, which counts as
        // abandoned and is not replayed. With no move yet, the player searches again.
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
        // A player that left after its game is Done and stays out of the search.
        if (m_ePhase == Phase::Searching)
            search_again();
    }

    void customEventAction(int, std::uint8_t, const std::vector<std::uint8_t>& content) override
    {
        ++m_Totals.eventsReceived;
        count_pair();
        // Bytes 1 and 2 hold the move number, high byte first: 1 and 44 give 256 + 44 = 300.
        // Content of another length gives -1, which never matches the number expected.
        const int number = content.size() == 5 ? content[1] << 8 | content[2] : -1;
        if (content.empty() || content[0] != kMoveKind || number != m_nTheirMoves + 1)
            ++m_Totals.eventsReordered;
        // Going on from the highest number seen keeps one gap from spoiling the rest: if 3 follows
        // 1, it counts as out of order but 4 is then expected.
        m_nTheirMoves = std::max(m_nTheirMoves, number);
        // The time from our last move to the answer, including the opponent's wait for its next
        // service call. The first event a joiner gets answers nothing and is no sample.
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
        // Called for each event, but just the first of a game counts. Both players add a latency
        // sample, while the master client alone counts the pair.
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
            m_Client.opCreateRoom("", class_room(m_nClass));
            return;
        }
        rooms::JoinRandomRequest request = class_search(
            m_nTries == 0 ? "C0 = " + std::to_string(m_nClass)
                          : std::to_string(std::max(1, low)) + " <= C0 AND C0 <= " + std::to_string(std::min(kClassCount, high)));
        request.expectedProperties = {{"C0", m_nClass}};
        m_Client.opJoinRandomRoom(request);
    }

    void send_move()
    {
        // Raised before the event is built, so numbers start at 1. They travel in two bytes, which
        // puts the limit at 65535 moves per game.
        ++m_nMyMoves;
        const std::array<std::uint8_t, 5> content = {kMoveKind, static_cast<std::uint8_t>(m_nMyMoves >> 8),
                                                     static_cast<std::uint8_t>(m_nMyMoves), 0, 0};
        m_LastSent = Clock::now();
        // An event the client refused is not counted as sent, and so does not show up as lost.
        if (m_Client.opRaiseEvent(content, 0))
            ++m_Totals.eventsSent;
        if (m_nTheirMoves == m_nMoves && m_nMyMoves == m_nMoves)
            finish();
    }

    void finish()
    {
        m_ePhase = Phase::Done;
        // One of the two sides counts the game. The role is read before the room is left.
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
    // Asks for the same soft and hard limit. If that is refused, the limits in force are read back
    // and the soft one is raised to the hard one.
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
// `caFile` empty: plain TCP; otherwise TLS to "localhost", trusting it.
Figures run_load(const BenchOptions& options, const std::vector<ServerProcess*>& frontEnds,
                 const std::string& caFile = {})
{
    Figures figures;
    Totals& totals = figures.totals;
    figures.idleKib = resident_kib(frontEnds);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.timeLimit));

    std::vector<std::shared_ptr<rooms::Connector>> connectors;
    for (std::size_t i = 0; i < kConnectorCount * frontEnds.size(); ++i)
        connectors.push_back(rooms::make_tcp_connector(
            {caFile.empty() ? rooms::Endpoint{"127.0.0.1", frontEnds[i % frontEnds.size()]->port()}
                            : rooms::Endpoint{"localhost", frontEnds[i % frontEnds.size()]->port(), true}},
            {}, caFile));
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
    std::printf("clients connected            %d of %d (%d failed) in %.2f s: %.0f per second\n", totals.connected,
                options.clients, totals.connectFailures, figures.connectSeconds,
                figures.connectSeconds > 0 ? totals.connected / figures.connectSeconds : 0.0);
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
    std::printf("server CPU per event         %.1f us (game time over events received)\n",
                totals.eventsReceived ? 1e6 * figures.cpuGames / totals.eventsReceived : 0.0);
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

// The join-cost attack: a lobby crowded with waiting rooms that list
// every property a room may, clients that join at random over and over
// with filters every waiting room answers, and two real players of one
// class who meet and exchange moves meanwhile.
struct JoinCostOptions {
    int rooms = 15'000;
    int joiners = 150;
    double seconds = 20;
};

constexpr int kAttackListed = 32;
constexpr std::size_t kRealPairEvery = 256;  // clients serviced between two services of the real pair
constexpr int kRealClass = 7;
constexpr int kAttackClassBase = 100;  // waiting rooms' classes lie above every real one
constexpr const char* kAttackFilters[] = {"C1 >= 0", "C0 != 7", "C5 > 3 OR C6 < 1000000"};

struct JoinCostTotals {
    int connected = 0;
    int connectFailures = 0;
    int roomsMade = 0;
    int createFailures = 0;
    int dropped = 0;         // clients that kept to the rules: waiting rooms' creators and the real pair
    int joinersDropped = 0;  // joiners in a loop, which a request-rate limit may close
    int joins = 0;
    int joinsMatched = 0;
    int joinsRefused = 0;  // answered with neither a room nor "no match"
    double serverCpu = 0;  // seconds, the front ends' while the joiners were at it
    std::vector<double> joinMs;
    std::vector<double> roundTripMs;
};

// A waiting room's creator, a joiner in a loop, or one of the real pair.
class JoinCostClient : public rooms::Listener {
public:
    enum class Role : std::uint8_t { Squatter, Joiner, RealHost, RealGuest };

    JoinCostClient(std::shared_ptr<rooms::Connector> connector, JoinCostTotals& totals, Role role, int index)
        : m_Client(*this, "bench-app", "1.0.0", std::move(connector)), m_Totals(totals), m_eRole(role), m_nIndex(index)
    {
    }

    rooms::Client m_Client;

    void create_waiting_room()
    {
        rooms::RoomOptions options = class_room(kAttackClassBase + m_nIndex % 50);
        for (int i = 1; i < kAttackListed; ++i) {
            const std::string name = "C" + std::to_string(i);
            options.customProperties[name] = m_nIndex + i;
            options.listedProperties.push_back(name);
        }
        m_Client.opCreateRoom("", options);
    }

    void create_real_room()
    {
        m_Client.opCreateRoom("", class_room(kRealClass));
    }

    void join(const std::string& filter)
    {
        m_JoinSent = Clock::now();
        m_Client.opJoinRandomRoom(class_search(filter));
    }

    void join_again() { join(kAttackFilters[static_cast<std::size_t>(m_nIndex + m_Totals.joins) % std::size(kAttackFilters)]); }

    bool paired() const { return m_bPaired; }

    void connectReturn(int errorCode, const std::string&) override
    {
        errorCode == 0 ? ++m_Totals.connected : ++m_Totals.connectFailures;
    }
    void connectionErrorReturn(int) override { ++(m_eRole == Role::Joiner ? m_Totals.joinersDropped : m_Totals.dropped); }
    void createRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        if (m_eRole == Role::Squatter)
            errorCode == 0 ? ++m_Totals.roomsMade : ++m_Totals.createFailures;
    }
    void joinRandomRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        if (m_eRole == Role::RealGuest) {
            if (errorCode != 0)
                join("C0 = " + std::to_string(kRealClass));
            return;
        }
        ++m_Totals.joins;
        m_Totals.joinsMatched += errorCode == 0 ? 1 : 0;
        m_Totals.joinsRefused += errorCode != 0 && errorCode != rooms::error::kNoMatchFound ? 1 : 0;
        m_Totals.joinMs.push_back(milliseconds(Clock::now() - m_JoinSent));
        if (errorCode == 0)
            m_Client.opLeaveRoom();
        else
            join_again();
    }
    void leaveRoomReturn(int, const std::string&) override
    {
        if (m_eRole == Role::Joiner)
            join_again();
    }
    void joinRoomEventAction(int, const std::vector<int>& players, const rooms::Player&) override
    {
        if (m_eRole != Role::RealHost || players.size() < 2 || m_bPaired)
            return;
        m_bPaired = true;
        send_move();
    }
    // The guest answers each move at once; the host times the answer and plays on.
    void customEventAction(int, std::uint8_t, const std::vector<std::uint8_t>& content) override
    {
        if (m_eRole == Role::RealGuest) {
            m_bPaired = true;
            m_Client.opRaiseEvent(content, 0);
            return;
        }
        if (m_eRole != Role::RealHost)
            return;
        m_Totals.roundTripMs.push_back(milliseconds(Clock::now() - m_LastSent));
        send_move();
    }

private:
    void send_move()
    {
        const std::array<std::uint8_t, 5> content = {kMoveKind, 0, 0, 0, 0};
        m_LastSent = Clock::now();
        m_Client.opRaiseEvent(content, 0);
    }

    JoinCostTotals& m_Totals;
    Role m_eRole;
    int m_nIndex;
    bool m_bPaired = false;
    Clock::time_point m_JoinSent;
    Clock::time_point m_LastSent;
};

template <typename Client>
void service_clients(std::vector<std::unique_ptr<Client>>& clients)
{
    for (auto& client : clients)
        client->m_Client.service();
}

// Services everyone until `done` holds or `limit` passes; true when it held.
template <typename Client, typename Done>
bool service_until(std::vector<std::unique_ptr<Client>>& clients, Done done, Clock::time_point limit)
{
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        service_clients(clients);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

JoinCostTotals run_join_cost(const JoinCostOptions& options, const std::vector<ServerProcess*>& frontEnds)
{
    JoinCostTotals totals;
    std::vector<std::shared_ptr<rooms::Connector>> connectors;
    for (std::size_t i = 0; i < kConnectorCount * frontEnds.size(); ++i)
        connectors.push_back(
            rooms::make_tcp_connector({rooms::Endpoint{"127.0.0.1", frontEnds[i % frontEnds.size()]->port()}}));
    std::vector<std::unique_ptr<JoinCostClient>> clients;
    auto add = [&](JoinCostClient::Role role) -> JoinCostClient& {
        const int index = static_cast<int>(clients.size());
        JoinCostClient& client = *clients.emplace_back(
            std::make_unique<JoinCostClient>(connectors[clients.size() % connectors.size()], totals, role, index));
        client.m_Client.connect(std::to_string(index), "attack" + std::to_string(index));
        return client;
    };
    const auto setupLimit = Clock::now() + 120s;
    const int everyone = options.rooms + options.joiners + 2;
    while (static_cast<int>(clients.size()) < options.rooms) {
        const std::size_t batchEnd = std::min(clients.size() + kConnectBatch, static_cast<std::size_t>(options.rooms));
        while (clients.size() < batchEnd)
            add(JoinCostClient::Role::Squatter);
        service_until(clients, [&] { return totals.connected + totals.connectFailures >= static_cast<int>(batchEnd); }, setupLimit);
        for (std::size_t i = batchEnd - std::min<std::size_t>(batchEnd, kConnectBatch); i < batchEnd; ++i)
            clients[i]->create_waiting_room();
    }
    service_until(clients, [&] { return totals.roomsMade + totals.createFailures >= options.rooms; }, setupLimit);
    std::cerr << "waiting rooms " << totals.roomsMade << " (" << totals.createFailures << " refused)" << std::endl;

    for (int i = 0; i < options.joiners; ++i)
        add(JoinCostClient::Role::Joiner);
    JoinCostClient& host = add(JoinCostClient::Role::RealHost);
    JoinCostClient& guest = add(JoinCostClient::Role::RealGuest);
    service_until(clients, [&] { return totals.connected + totals.connectFailures >= everyone; }, setupLimit);
    for (std::size_t i = static_cast<std::size_t>(options.rooms); i < clients.size() - 2; ++i)
        clients[i]->join_again();
    host.create_real_room();
    const double cpuBefore = cpu_seconds(frontEnds);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    bool guestSent = false;
    // The real pair is serviced often, as its own game would be: what is
    // timed is the service, not this loop over thousands of clients.
    while (Clock::now() < end) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            clients[i]->m_Client.service();
            if (i % kRealPairEvery == 0) {
                host.m_Client.service();
                guest.m_Client.service();
            }
        }
        if (!guestSent && host.m_Client.getIsInRoom()) {
            guestSent = true;
            guest.join("C0 = " + std::to_string(kRealClass));
        }
        std::this_thread::sleep_for(1ms);
    }
    totals.serverCpu = cpu_seconds(frontEnds) - cpuBefore;
    if (!host.paired())
        std::cerr << "the real players never met" << std::endl;
    return totals;
}

// The slowest command Redis logged since the reset, in microseconds, and
// how many took longer than `threshold`.
std::pair<long long, std::size_t> slowest_commands(const rooms::Endpoint& redis, std::chrono::microseconds threshold)
{
    const auto link = rooms::RedisConnection::open(redis, 1s, 1s);
    const rooms::RedisReply log = link ? link->command({"SLOWLOG", "GET", "1000"}) : nullptr;
    if (rooms::is_error(log.get()))
        return {-1, 0};
    long long slowest = 0;
    std::size_t over = 0;
    std::map<std::string, int> slowKinds;
    for (std::size_t i = 0; i < log->elements; ++i) {
        const redisReply& entry = *log->element[i];
        if (entry.elements < 3)
            continue;
        const long long micros = entry.element[2]->integer;
        if (micros > threshold.count() && entry.elements > 3 && entry.element[3]->elements > 0) {
            // Which command: its name and, for a script, how long it is, which tells the scripts apart.
            std::string command = rooms::reply_text(*entry.element[3]->element[0]);
            if (entry.element[3]->elements > 1) {
                const std::string first = rooms::reply_text(*entry.element[3]->element[1]);
                command += " " + first.substr(first.rfind("... ") == std::string::npos ? 0 : first.rfind("... ") + 4);
            }
            ++slowKinds[command.substr(0, 60)];
        }
        slowest = std::max(slowest, micros);
        over += micros > threshold.count() ? 1 : 0;
    }
    for (const auto& [command, count] : slowKinds)
        std::cerr << "slow: " << count << " x " << command << "\n";
    return {slowest, over};
}

void print_join_cost(const std::string& title, const JoinCostOptions& options, const JoinCostTotals& totals)
{
    std::printf("== join attack, %s\n", title.c_str());
    std::printf("waiting rooms                %d of %d (%d refused), %d listed properties each\n", totals.roomsMade,
                options.rooms, totals.createFailures, kAttackListed);
    std::printf("clients connected            %d (%d failed)\n", totals.connected, totals.connectFailures);
    std::printf("clients dropped              %d keeping to the rules, %d of the joiners\n", totals.dropped,
                totals.joinersDropped);
    std::printf("random joins                 %d by %d clients in %.0f s: p50 %.2f ms, p99 %.2f ms per join\n",
                totals.joins, options.joiners, options.seconds, percentile(totals.joinMs, 0.50),
                percentile(totals.joinMs, 0.99));
    std::printf("join answers                 %d rooms, %d refused, the rest no match\n", totals.joinsMatched,
                totals.joinsRefused);
    std::printf("real players' round trip     p50 %.2f ms, p99 %.2f ms (%zu samples)\n",
                percentile(totals.roundTripMs, 0.50), percentile(totals.roundTripMs, 0.99), totals.roundTripMs.size());
    std::printf("server CPU                   %.1f s in %.0f s\n", totals.serverCpu, options.seconds);
}

// The attack on one tidemark-rooms, then on front ends over one Redis whose
// slow log catches any command over kSlowCommand. Non-zero when a client
// that kept pinging was dropped, the real players did not exchange moves or
// waited longer than kRoundTripTarget for one in a hundred of them, or
// Redis ran a command that slow.
constexpr std::chrono::microseconds kSlowCommand{5'000};
constexpr double kRoundTripTargetMs = 50;
constexpr std::chrono::microseconds kSlowLogFloor{1'000};  // what the slow log keeps, to show the slowest

bool real_pair_served(const JoinCostTotals& totals)
{
    return totals.dropped == 0 && !totals.roundTripMs.empty() &&
           percentile(totals.roundTripMs, 0.99) <= kRoundTripTargetMs;
}

int run_join_cost_attacks(const BenchOptions& options, const JoinCostOptions& attack)
{
    raise_file_limit();
    bool clean = true;
    {
        ServerProcess server(options.server, {"--port=0", kEveryAddress});
        const JoinCostTotals totals = run_join_cost(attack, {&server});
        print_join_cost("one tidemark-rooms", attack, totals);
        clean = real_pair_served(totals);
    }
    if (options.frontEnds <= 0)
        return clean ? 0 : 1;
    const test_support::ScratchRedis redis(options.redisServer, {"--maxclients", "1000"});
    const auto link = rooms::RedisConnection::open(redis.endpoint(), 1s, 1s);
    if (!link || !link->command({"CONFIG", "SET", "slowlog-log-slower-than", std::to_string(kSlowLogFloor.count())}) ||
        !link->command({"CONFIG", "SET", "slowlog-max-len", "1000"}))
        throw std::runtime_error("redis-server did not start");
    const std::string address = "127.0.0.1:" + std::to_string(redis.endpoint().port);
    std::vector<std::unique_ptr<ServerProcess>> frontEnds;
    std::vector<ServerProcess*> servers;
    for (int i = 0; i < options.frontEnds; ++i)
        servers.push_back(frontEnds.emplace_back(std::make_unique<ServerProcess>(
            options.server, std::vector<std::string>{"--port=0", kEveryAddress, "--redis", address})).get());
    std::this_thread::sleep_for(1s);
    link->command({"SLOWLOG", "RESET"});
    const double redisCpuBefore = ::cpu_seconds(redis.process()->pid());
    const JoinCostTotals totals = run_join_cost(attack, servers);
    const double redisCpu = ::cpu_seconds(redis.process()->pid()) - redisCpuBefore;
    print_join_cost(std::to_string(options.frontEnds) + " front ends over one Redis", attack, totals);
    std::printf("redis CPU                    %.1f s, the waiting rooms' set-up included\n", redisCpu);
    const rooms::RedisReply stats = link->command({"INFO", "commandstats"});
    const std::string text = rooms::is_error(stats.get()) ? std::string() : rooms::reply_text(*stats);
    const std::size_t scripts = text.find("cmdstat_eval:");
    if (scripts != std::string::npos)
        std::printf("redis scripts                %s\n", text.substr(scripts, text.find('\r', scripts) - scripts).c_str());
    const auto [slowest, over] = slowest_commands(redis.endpoint(), kSlowCommand);
    std::printf("redis slow log               slowest %.2f ms (0: none over %.0f ms), %zu command%s over %.0f ms\n",
                static_cast<double>(slowest) / 1000, static_cast<double>(kSlowLogFloor.count()) / 1000, over,
                over == 1 ? "" : "s",
                static_cast<double>(kSlowCommand.count()) / 1000);
    return clean && real_pair_served(totals) && over == 0 ? 0 : 1;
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
    app.add_flag("--tls", options.tls, "run the single-server load once more over TLS (certificates made by openssl)");
    AttackOptions attack;
    app.add_option("--attack", attack.kind,
                   "instead of the load, one attack: never-reading, connections or flood (see attacks.h), or "
                   "join-cost (waiting rooms and joiners in a loop, also over Redis)");
    app.add_option("--server-arg", attack.serverArguments, "a flag for the attacked server (repeatable)");
    app.add_option("--attack-rooms", attack.rooms, "never-reading: rooms")->capture_default_str();
    app.add_option("--attack-seconds", attack.seconds, "never-reading and flood: seconds")->capture_default_str();
    app.add_option("--attack-descriptors", attack.descriptors, "connections: the server's open-file limit")
        ->capture_default_str();
    app.add_option("--attack-connections", attack.connections, "connections: how many")->capture_default_str();
    app.add_option("--attack-flooders", attack.flooders, "flood: clients")->capture_default_str();
    JoinCostOptions joinCost;
    app.add_option("--join-cost-rooms", joinCost.rooms, "join-cost: waiting rooms")->capture_default_str();
    app.add_option("--join-cost-joiners", joinCost.joiners, "join-cost: clients joining in a loop")
        ->capture_default_str();
    app.add_option("--join-cost-seconds", joinCost.seconds, "join-cost: seconds the joiners keep at it")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (attack.kind == "join-cost")
        return run_join_cost_attacks(options, joinCost);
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
    if (options.tls) {
        const test_support::ScratchDirectory certificates;
        if (std::system((options.makeCertificates + " " + certificates.path()).c_str()) != 0)
            throw std::runtime_error("openssl could not make the certificates");
        ServerProcess server(options.server, {"--port=0", "--tls-cert", certificates.file("good.pem"), "--tls-key",
                                              certificates.file("good.key")});
        const Figures figures = run_load(options, {&server}, certificates.file("ca.pem"));
        print_figures("one tidemark-rooms over TLS", options, figures, {&server});
        clean = clean && figures.clean();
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
