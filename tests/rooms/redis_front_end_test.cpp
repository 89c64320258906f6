// Several front ends over one Redis: matchmaking races between them, a
// front end that dies, and Redis going away and coming back.
#include "room_test_support.h"
#include "rooms/redis/parcel.h"
#include "rooms/room_rules.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>


#include <algorithm>
#include <map>
#include <mutex>

namespace rooms::testing {
namespace {

using test_support::ChildProcess;
using test_support::free_port;

class RedisFrontEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::ScratchRedis::installed())
            GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
        shared_redis().flush();
    }

    RedisService& add_front_end()
    {
        return *m_vFrontEnds.emplace_back(redis_front_end(shared_redis().endpoint()));
    }

    TestPlayer& connected_player(RedisService& frontEnd)
    {
        TestPlayer& player = *m_vPlayers.emplace_back(std::make_unique<TestPlayer>(make_in_process_connector(frontEnd)));
        EXPECT_TRUE(connect(player));
        return player;
    }

    // Two players of `first` and `second` in one room.
    std::pair<TestPlayer*, TestPlayer*> pair_in_room(RedisService& first, RedisService& second, int playerClass)
    {
        TestPlayer& host = connected_player(first);
        TestPlayer& guest = connected_player(second);
        EXPECT_TRUE(host.m_Client.opCreateRoom("", class_room(playerClass)));
        EXPECT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
        EXPECT_TRUE(guest.m_Client.opJoinRandomRoom(class_search("C0 = " + std::to_string(playerClass))));
        EXPECT_TRUE(pump_until({&host, &guest}, [&] { return host.lines_starting("joined").size() == 2; }));
        EXPECT_TRUE(guest.saw("join random 0"));
        return {&host, &guest};
    }

    static bool event_arrives(TestPlayer& sender, TestPlayer& receiver, std::uint8_t mark)
    {
        const std::uint8_t content[] = {'m', mark};
        if (!sender.m_Client.opRaiseEvent(content, 0))
            return false;
        const std::string line = "event " + std::to_string(sender.number()) + " 0 [109 " + std::to_string(mark) + "]";
        return pump_until({&sender, &receiver}, [&] { return receiver.saw(line); });
    }

    std::vector<std::unique_ptr<RedisService>> m_vFrontEnds;
    std::vector<std::unique_ptr<TestPlayer>> m_vPlayers;  // destroyed before their front ends
};

// Everyone searches at once from three front ends: every room ends with at
// most two players, and every player in exactly one room.
TEST_F(RedisFrontEnds, SimultaneousRandomJoinsNeverOverfillARoom)
{
    constexpr int kPlayersPerFrontEnd = 20;
    for (int i = 0; i < 3; ++i)
        add_front_end();
    std::vector<TestPlayer*> players;
    for (auto& frontEnd : m_vFrontEnds)
        for (int i = 0; i < kPlayersPerFrontEnd; ++i)
            players.push_back(&connected_player(*frontEnd));
    for (TestPlayer* player : players)
        ASSERT_TRUE(player->m_Client.opJoinRandomOrCreateRoom("", class_room(4), class_search("C0 = 4")));
    ASSERT_TRUE(pump_until({}, [&] {
        for (TestPlayer* player : players)
            player->m_Client.service();
        return std::all_of(players.begin(), players.end(), [](TestPlayer* p) { return p->saw("join or create 0"); });
    }));

    std::map<std::string, int> occupancy;
    for (TestPlayer* player : players)
        ++occupancy[player->m_Client.getCurrentRoom().name];
    for (const auto& [room, count] : occupancy) {
        SCOPED_TRACE(room);
        EXPECT_LE(count, 2);
    }
    EXPECT_GE(occupancy.size(), players.size() / 2);
    EXPECT_LT(occupancy.size(), players.size()) << "some pairs were made";
}

TEST_F(RedisFrontEnds, RoomsOfPlayersOnOneFrontEndOutliveRedisAndJoinsAreRefusedUntilItReturns)
{
    RedisService& first = add_front_end();
    RedisService& second = add_front_end();
    // Named, not bound: clang 14 cannot capture a structured binding.
    auto localPair = pair_in_room(first, first, 1);
    auto& localHost = std::get<0>(localPair);
    auto& localGuest = std::get<1>(localPair);
    auto crossPair = pair_in_room(first, second, 2);
    auto& crossHost = std::get<0>(crossPair);
    auto& crossGuest = std::get<1>(crossPair);
    TestPlayer& seeker = connected_player(first);

    shared_redis().stop();
    const std::string crossLeft = "left " + std::to_string(crossGuest->number());
    const std::string crossHostLeft = "left " + std::to_string(crossHost->number());
    EXPECT_TRUE(pump_until({crossHost, crossGuest}, [&] {
        return crossHost->saw(crossLeft) && crossGuest->saw(crossHostLeft);
    })) << "players of a room across front ends see the other leave";
    EXPECT_TRUE(event_arrives(*localHost, *localGuest, 1)) << "a room on one front end plays on";
    EXPECT_TRUE(event_arrives(*localGuest, *localHost, 2));

    ASSERT_TRUE(seeker.m_Client.opJoinRandomOrCreateRoom("", class_room(3), class_search("C0 = 3")));
    EXPECT_TRUE(pump_until({&seeker}, [&] { return seeker.saw("join or create " + std::to_string(error::kConnectFailed)); }));
    EXPECT_TRUE(seeker.m_Client.getIsConnected());

    shared_redis().start();
    ASSERT_TRUE(wait_available(first));
    ASSERT_TRUE(wait_available(second));
    auto [newHost, newGuest] = pair_in_room(first, second, 5);
    EXPECT_TRUE(event_arrives(*newHost, *newGuest, 3)) << "across front ends again";
    localHost->m_Client.opLeaveRoom();
    EXPECT_TRUE(pump_until({localHost, localGuest}, [&] {
        return localGuest->saw("left " + std::to_string(localHost->number()));
    }));
}

// The lines a front end logs, from whichever of its threads, for as long
// as the front end lives.
class LogLines {
public:
    Service::LogLine sink()
    {
        return [lines = m_pLines](const std::string& line) {
            const std::lock_guard lock(lines->mutex);
            lines->all.push_back(line);
        };
    }
    int count(const std::string& line) const
    {
        const std::lock_guard lock(m_pLines->mutex);
        return static_cast<int>(std::count(m_pLines->all.begin(), m_pLines->all.end(), line));
    }

private:
    struct Lines {
        std::mutex mutex;
        std::vector<std::string> all;
    };
    std::shared_ptr<Lines> m_pLines = std::make_shared<Lines>();
};

// Parcels are bytes another process put into Redis: one that does not
// decode, or that is not room traffic for the room it names, is dropped
// (with a log line when it is damaged) and the players never see it.
TEST_F(RedisFrontEnds, DamagedOrStrayParcelsAreDroppedAndNeverReachAPlayer)
{
    LogLines log;
    RedisService& frontEnd = *m_vFrontEnds.emplace_back(redis_front_end(shared_redis().endpoint(), log.sink()));
    auto pair = pair_in_room(frontEnd, frontEnd, 6);
    TestPlayer& host = *std::get<0>(pair);
    TestPlayer& guest = *std::get<1>(pair);
    const auto redis = RedisConnection::open(shared_redis().endpoint(), 1s, 1s);
    ASSERT_TRUE(redis);
    const RedisReply channels = redis->command({"PUBSUB", "CHANNELS", "tm:fe:*:inbox"});
    ASSERT_TRUE(channels && channels->elements == 1) << "the one front end listens";
    const std::string inbox = reply_text(*channels->element[0]);

    const std::string roomKey =
        room_key(world_of(Hello{kAppId, kAppVersion, {}, {}}), guest.m_Client.getCurrentRoom().name);
    constexpr int kStranger = 999'999;
    const std::string event = encode_parcel(Parcel{guest.number(), roomKey, {}, Event{host.number(), 0, {'m', 7}}});
    struct Case {
        const char* name;
        std::string payload;
        const char* logged;  // null: dropped without a word
    };
    const Case cases[] = {
        {"empty", "", "error parcel dropped: damaged"},
        {"too short for its header", std::string("\0\0\0", 3), "error parcel dropped: damaged"},
        {"cut short", event.substr(0, event.size() - 1), "error parcel dropped: damaged"},
        {"a byte too many", event + '\0', "error parcel dropped: damaged"},
        {"not room traffic", encode_parcel(Parcel{guest.number(), roomKey, {}, Welcome{0, kStranger, {}}}),
         "error parcel dropped: not room traffic"},
        {"a sender not in the room", encode_parcel(Parcel{guest.number(), roomKey, {}, Event{kStranger, 0, {'x'}}}),
         nullptr},
        {"a leaver not in the room", encode_parcel(Parcel{guest.number(), roomKey, {}, PlayerLeft{kStranger, kStranger}}),
         nullptr},
        {"a joiner with no front end", encode_parcel(Parcel{guest.number(), roomKey, {}, PlayerJoined{{kStranger, "x", false}}}),
         nullptr},
        {"another room", encode_parcel(Parcel{guest.number(), roomKey + "x", {}, Event{host.number(), 0, {'x'}}}),
         nullptr},
    };
    std::map<std::string, int> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(redis->command({"PUBLISH", inbox, c.payload}));
        if (c.logged)
            ++expected[c.logged];
    }
    // The front end reads its channel in order: once the last logged line
    // is there, every parcel before it has been handled.
    ASSERT_TRUE(pump_until({&host, &guest}, [&] {
        return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) { return log.count(entry.first) == entry.second; });
    }));
    ASSERT_TRUE(redis->command({"PUBLISH", inbox, ""}));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return log.count("error parcel dropped: damaged") == expected["error parcel dropped: damaged"] + 1; }));
    EXPECT_TRUE(guest.lines_starting("event").empty());
    EXPECT_TRUE(guest.lines_starting("left").empty());
    EXPECT_EQ(guest.m_Client.getCurrentRoom().players.size(), 2u);
    EXPECT_TRUE(event_arrives(host, guest, 1)) << "the room plays on";
}

// tidemark-rooms --redis as a child process, killed without warning.
ChildProcess front_end_program(const Endpoint& redis, std::uint16_t port)
{
    return ChildProcess(TIDEMARK_ROOMS_PROGRAM,
                        {"--port", std::to_string(port), "--redis", redis.host + ":" + std::to_string(redis.port)});
}

TEST_F(RedisFrontEnds, AFrontEndKilledMidGameIsNoticedAndItsPlayersLeaveTheirRooms)
{
    RedisService& survivor = add_front_end();
    const std::uint16_t port = free_port();
    ChildProcess doomed = front_end_program(shared_redis().endpoint(), port);
    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer& host = *m_vPlayers.emplace_back(std::make_unique<TestPlayer>(connector));
    // The program needs a moment to listen and to register with Redis.
    ASSERT_TRUE(pump_until({&host}, [&] {
        host.clear_log();
        return connect(host);
    }, 5s));
    TestPlayer& guest = connected_player(survivor);
    ASSERT_TRUE(host.m_Client.opCreateRoom("", class_room(7)));
    ASSERT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
    ASSERT_TRUE(guest.m_Client.opJoinRandomRoom(class_search("C0 = 7")));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return host.lines_starting("joined").size() == 2; }));
    ASSERT_TRUE(event_arrives(host, guest, 9));

    const std::string hostLeft = "left " + std::to_string(host.number());
    doomed.kill_now();
    // Its liveness runs out within a few seconds of the default timing.
    EXPECT_TRUE(pump_until({&host, &guest}, [&] { return guest.saw(hostLeft); }, 8s));
    EXPECT_TRUE(guest.m_Client.getLocalPlayer().getIsMasterClient());
    EXPECT_EQ(guest.m_Client.getCurrentRoom().players.size(), 1u);
}

// The desktop program is given every front end; one that is down costs a
// refused connection, not the game.
TEST(FrontEndList, TheClientTriesTheNextFrontEndWhenOneDoesNotAnswer)
{
    RunningServer listening;
    auto connector =
        make_tcp_connector({Endpoint{"127.0.0.1", free_port()}, Endpoint{"127.0.0.1", listening.port()}}, kTestHeartbeat);
    TestPlayer player(connector);
    EXPECT_TRUE(connect(player));
    EXPECT_EQ(listening.service().session_count(), 1u);
}

}  // namespace
}  // namespace rooms::testing
