// Several front ends over one Redis: matchmaking races between them, a
// front end that dies, and Redis going away and coming back.
#include "room_test_support.h"
#include "server_program.h"
#include "rooms/redis/parcel.h"
#include "rooms/redis/scripts.h"
#include "rooms/room_rules.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>


#include <algorithm>
#include <map>
#include <mutex>
#include <regex>

namespace rooms::testing {
namespace {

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
        // The vector holds pointers, so the returned reference stays valid when more front ends
        // are added. The same holds for the players below.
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
        // The room has to exist before the guest searches, because a plain random join does not
        // create one.
        EXPECT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
        EXPECT_TRUE(guest.m_Client.opJoinRandomRoom(class_search("C0 = " + std::to_string(playerClass))));
        // The host logs one "joined" line for itself and one for the guest, hence two. `first` and
        // `second` may be the same front end.
        EXPECT_TRUE(pump_until({&host, &guest}, [&] { return host.lines_starting("joined").size() == 2; }));
        EXPECT_TRUE(guest.saw("join random 0"));
        return {&host, &guest};
    }

    // A room of three seats with its host on `hostSide` and a guest on
    // `guestSide`; then the guest's leave goes through Redis behind its
    // front end's back, as if its notice were still on its way. The host's
    // log starts after that.
    struct LeaveOnItsWay {
        TestPlayer* host = nullptr;
        TestPlayer* guest = nullptr;
        std::string roomKey;
        std::string hostInbox;  // the channel of the host's front end
    };
    LeaveOnItsWay room_with_a_leave_on_its_way(RedisService& hostSide, RedisService& guestSide, int playerClass,
                                               RedisConnection& redis)
    {
        TestPlayer& host = connected_player(hostSide);
        TestPlayer& guest = connected_player(guestSide);
        EXPECT_TRUE(host.m_Client.opCreateRoom("", three_seats(playerClass)));
        EXPECT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
        EXPECT_TRUE(guest.m_Client.opJoinRandomRoom(three_seat_search(playerClass)));
        EXPECT_TRUE(pump_until({&host, &guest}, [&] { return host.lines_starting("joined").size() == 2; }));
        const std::string roomKey = room_key(world_of(Hello{kAppId, kAppVersion, {}, {}}), host.m_Client.getCurrentRoom().name);
        const RedisReply left = redis.command({"EVAL", redis_scripts::leave(), "0", roomKey, std::to_string(guest.number())});
        EXPECT_TRUE(left && left->type == REDIS_REPLY_STRING);
        host.clear_log();
        return {&host, &guest, roomKey, inbox_of(redis, host.number())};
    }

    static RoomOptions three_seats(int playerClass)
    {
        RoomOptions options = class_room(playerClass);
        options.setMaxPlayers(3);
        return options;
    }

    static JoinRandomRequest three_seat_search(int playerClass)
    {
        JoinRandomRequest search = class_search("C0 = " + std::to_string(playerClass));
        search.maxPlayers = 3;
        return search;
    }

    // The inbox of the front end Redis has `player` on.
    static std::string inbox_of(RedisConnection& redis, int player)
    {
        const RedisReply channels = redis.command({"PUBSUB", "CHANNELS", "tm:fe:*:inbox"});
        for (std::size_t i = 0; channels && i < channels->elements; ++i) {
            const std::string inbox = reply_text(*channels->element[i]);
            const std::string frontEnd = inbox.substr(0, inbox.size() - std::string(":inbox").size());
            const RedisReply placed = redis.command({"HEXISTS", frontEnd + ":in", std::to_string(player)});
            if (placed && placed->integer == 1)
                return inbox;
        }
        ADD_FAILURE() << "no front end has player " << player;
        return {};
    }

    // Each call within a test should use a fresh mark, or the line of an earlier event would
    // satisfy the wait at once.
    static bool event_arrives(TestPlayer& sender, TestPlayer& receiver, std::uint8_t mark)
    {
        const std::uint8_t content[] = {'m', mark};
        if (!sender.m_Client.opRaiseEvent(content, 0))
            return false;
        // 109 is the character 'm' as TestPlayer logs it. Player 1 sending mark 9 gives "event 1 0
        // [109 9]".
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
    // All requests are issued before any answer is awaited, so that the searches can overlap.
    for (TestPlayer* player : players)
        ASSERT_TRUE(player->m_Client.opJoinRandomOrCreateRoom("", class_room(4), class_search("C0 = 4")));
    // pump_until takes an initializer list, which cannot be built from this vector, so it gets no
    // players and the condition services them itself.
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
    // With 60 players and at most two to a room there must be at least 30 rooms. Fewer than 60
    // means that at least one room is shared.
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

    // The local pair shares one front end and the cross pair spans two, so losing Redis should
    // separate only the cross pair.
    shared_redis().stop();
    const std::string crossLeft = "left " + std::to_string(crossGuest->number());
    const std::string crossHostLeft = "left " + std::to_string(crossHost->number());
    EXPECT_TRUE(pump_until({crossHost, crossGuest}, [&] {
        return crossHost->saw(crossLeft) && crossGuest->saw(crossHostLeft);
    })) << "players of a room across front ends see the other leave";
    EXPECT_TRUE(event_arrives(*localHost, *localGuest, 1)) << "a room on one front end plays on";
    EXPECT_TRUE(event_arrives(*localGuest, *localHost, 2));

    // The client still accepts the request while Redis is down. The refusal comes later through
    // the callback, and the seeker must stay connected after it.
    ASSERT_TRUE(seeker.m_Client.opJoinRandomOrCreateRoom("", class_room(3), class_search("C0 = 3")));
    EXPECT_TRUE(pump_until({&seeker}, [&] { return seeker.saw("join or create " + std::to_string(error::kConnectFailed)); }));
    EXPECT_TRUE(seeker.m_Client.getIsConnected());

    shared_redis().start();
    // Each front end finds Redis again on its own, so both must be ready before a pair is made
    // across them.
    ASSERT_TRUE(wait_available(first));
    ASSERT_TRUE(wait_available(second));
    // Class 5 has not been used in this test, so the search cannot match a room from before the
    // outage.
    auto [newHost, newGuest] = pair_in_room(first, second, 5);
    EXPECT_TRUE(event_arrives(*newHost, *newGuest, 3)) << "across front ends again";
    // The local room must still report departures after Redis has returned, not only while it was
    // away.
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
        // Kept from the level on: the timestamp differs from run to run.
        return [lines = m_pLines](const std::string& line) {
            const std::lock_guard lock(lines->mutex);
            const std::size_t level = line.find("level=");
            lines->all.push_back(level == std::string::npos ? line : line.substr(level));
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
        {"empty", "", "level=warning event=parcel_dropped reason=damaged"},
        {"too short for its header", std::string("\0\0\0", 3), "level=warning event=parcel_dropped reason=damaged"},
        {"cut short", event.substr(0, event.size() - 1), "level=warning event=parcel_dropped reason=damaged"},
        {"a byte too many", event + '\0', "level=warning event=parcel_dropped reason=damaged"},
        {"not room traffic", encode_parcel(Parcel{guest.number(), roomKey, {}, Welcome{0, kStranger, {}}}),
         "level=warning event=parcel_dropped reason=\"not room traffic\""},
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
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return log.count("level=warning event=parcel_dropped reason=damaged") == expected["level=warning event=parcel_dropped reason=damaged"] + 1; }));
    EXPECT_TRUE(guest.lines_starting("event").empty());
    EXPECT_TRUE(guest.lines_starting("left").empty());
    EXPECT_EQ(guest.m_Client.getCurrentRoom().players.size(), 2u);
    EXPECT_TRUE(event_arrives(host, guest, 1)) << "the room plays on";
}

// A joiner's notice from a third front end can overtake the notice of the
// leave that made room for it, since the two come over different
// connections. The host must still see the room as it changed: the old
// guest leaves, then the new one joins, and never three players in a room
// of two.
TEST_F(RedisFrontEnds, AJoinerAnnouncedBeforeTheLeaveThatMadeRoomWaitsForIt)
{
    LogLines log;
    RedisService& first = *m_vFrontEnds.emplace_back(redis_front_end(shared_redis().endpoint(), log.sink()));
    RedisService& second = add_front_end();
    auto pair = pair_in_room(first, second, 8);
    TestPlayer& host = *std::get<0>(pair);
    TestPlayer& guest = *std::get<1>(pair);
    const auto redis = RedisConnection::open(shared_redis().endpoint(), 1s, 1s);
    ASSERT_TRUE(redis);
    const std::string roomKey = room_key(world_of(Hello{kAppId, kAppVersion, {}, {}}), host.m_Client.getCurrentRoom().name);
    // The first front end's inbox: the one whose players include the host.
    const RedisReply channels = redis->command({"PUBSUB", "CHANNELS", "tm:fe:*:inbox"});
    ASSERT_TRUE(channels && channels->elements == 2);
    constexpr int kNewcomer = 999'999;
    const std::string early = encode_parcel(Parcel{host.number(), roomKey, "elsewhere", PlayerJoined{{kNewcomer, "late", false}}});
    for (std::size_t i = 0; i < channels->elements; ++i)
        ASSERT_TRUE(redis->command({"PUBLISH", reply_text(*channels->element[i]), early}));
    // A damaged parcel after it: once it is logged, the joiner's notice has been handled.
    for (std::size_t i = 0; i < channels->elements; ++i)
        ASSERT_TRUE(redis->command({"PUBLISH", reply_text(*channels->element[i]), ""}));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return log.count("level=warning event=parcel_dropped reason=damaged") == 1; }));
    EXPECT_TRUE(host.lines_starting("joined " + std::to_string(kNewcomer)).empty()) << "the room is full here";

    const std::string guestLeft = "left " + std::to_string(guest.number());
    ASSERT_TRUE(guest.m_Client.opLeaveRoom());
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return !host.lines_starting("joined " + std::to_string(kNewcomer)).empty(); }));
    const std::vector<std::string> lines = host.log();
    const auto left = std::find(lines.begin(), lines.end(), guestLeft);
    const auto joined = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with("joined " + std::to_string(kNewcomer));
    });
    ASSERT_NE(left, lines.end());
    EXPECT_LT(left, joined) << "the leave first, as the room changed";
    EXPECT_EQ(host.m_Client.getCurrentRoom().players.size(), 2u);
}

// What a player was told of its room, oldest first.
std::vector<std::string> room_notices(const TestPlayer& player)
{
    std::vector<std::string> notices;
    for (const std::string& line : player.log())
        if (line.starts_with("joined ") || line.starts_with("left ") || line.starts_with("event ") || line.starts_with("master "))
            notices.push_back(line);
    return notices;
}

std::string joined(int player, std::initializer_list<int> room)
{
    std::string line = "joined " + std::to_string(player) + " [";
    const char* separator = "";
    for (const int number : room) {
        line += separator + std::to_string(number);
        separator = " ";
    }
    return line + "]";
}

std::string left(int player)
{
    return "left " + std::to_string(player);
}

constexpr const char* kDamaged = "level=warning event=parcel_dropped reason=damaged";

// In a room with seats to spare too, a joiner's notice from one front end
// can overtake the notice of a leave from another that Redis saw first:
// the host's front end reads the room's record before the joiner comes in,
// and the host hears of the leave first. The leave's own notice, coming
// after, is not told again.
TEST_F(RedisFrontEnds, AJoinerAnnouncedBeforeALeaveIntoARoomWithSeatsToSpareComesAfterIt)
{
    LogLines log;
    RedisService& first = *m_vFrontEnds.emplace_back(redis_front_end(shared_redis().endpoint(), log.sink()));
    RedisService& second = add_front_end();
    const auto redis = RedisConnection::open(shared_redis().endpoint(), 1s, 1s);
    ASSERT_TRUE(redis);
    const LeaveOnItsWay room = room_with_a_leave_on_its_way(first, second, 10, *redis);
    TestPlayer& host = *room.host;
    TestPlayer& joiner = connected_player(second);
    ASSERT_TRUE(joiner.m_Client.opJoinRandomRoom(three_seat_search(10)));
    ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return !host.lines_starting("joined").empty(); }));

    const Parcel lateLeave{host.number(), room.roomKey, {}, PlayerLeft{room.guest->number(), host.number()}};
    ASSERT_TRUE(redis->command({"PUBLISH", room.hostInbox, encode_parcel(lateLeave)}));
    ASSERT_TRUE(redis->command({"PUBLISH", room.hostInbox, ""}));
    ASSERT_TRUE(pump_until({&host, &joiner}, [&] { return log.count(kDamaged) == 1; }));
    ASSERT_TRUE(event_arrives(joiner, host, 3));
    const std::vector<std::string> expected = {
        left(room.guest->number()),
        joined(joiner.number(), {host.number(), joiner.number()}),
        "event " + std::to_string(joiner.number()) + " 0 [109 3]",
    };
    EXPECT_EQ(room_notices(host), expected);
    EXPECT_EQ(host.m_Client.getCurrentRoom().players.size(), 2u);
}

// The record may be newer than the joiner's notice, or past reading. A
// joiner it no longer counts has left again: it still comes in, and its
// leave follows. With no record to go by, the notices go on as they came.
// Either way what came meanwhile waited, in order, and none of it is lost.
TEST_F(RedisFrontEnds, AJoinersNoticesKeepTheirOrderWhateverTheRoomsRecordHolds)
{
    LogLines log;
    RedisService& first = *m_vFrontEnds.emplace_back(redis_front_end(shared_redis().endpoint(), log.sink()));
    RedisService& second = add_front_end();
    const auto redis = RedisConnection::open(shared_redis().endpoint(), 1s, 1s);
    ASSERT_TRUE(redis);
    enum class Record { AsItIs, Damaged, Gone };
    struct Case {
        const char* name;
        Record record;
        bool leaveTold;  // whether the host hears of the leave on its way before the joiner
    };
    const Case cases[] = {
        {"the joiner left again", Record::AsItIs, true},
        {"a damaged record", Record::Damaged, false},
        {"no record", Record::Gone, false},
    };
    constexpr int kJoiner = 999'999;
    int playerClass = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LeaveOnItsWay room = room_with_a_leave_on_its_way(first, second, ++playerClass, *redis);
        TestPlayer& host = *room.host;
        const int guest = room.guest->number();
        const std::string record = "tm:room:" + room.roomKey;
        if (c.record == Record::Damaged) {
            ASSERT_TRUE(redis->command({"SET", record, "[]"}));
        } else if (c.record == Record::Gone) {
            ASSERT_TRUE(redis->command({"DEL", record}));
        }
        const Parcel parcels[] = {
            {host.number(), room.roomKey, "elsewhere", PlayerJoined{{kJoiner, "late", false}}},
            {host.number(), room.roomKey, {}, Event{kJoiner, 0, {'m', 5}}},
            {host.number(), room.roomKey, {}, PlayerLeft{kJoiner, host.number()}},
        };
        for (const Parcel& parcel : parcels)
            ASSERT_TRUE(redis->command({"PUBLISH", room.hostInbox, encode_parcel(parcel)}));
        ASSERT_TRUE(pump_until({&host}, [&] { return host.saw(left(kJoiner)); }));

        std::vector<std::string> expected;
        if (c.leaveTold)
            expected.push_back(left(guest));
        expected.push_back(c.leaveTold ? joined(kJoiner, {host.number(), kJoiner}) : joined(kJoiner, {host.number(), guest, kJoiner}));
        expected.push_back("event " + std::to_string(kJoiner) + " 0 [109 5]");
        expected.push_back(left(kJoiner));
        EXPECT_EQ(room_notices(host), expected);
    }
}

// A read holds no more than its cap: past it the wait is given up and what
// was held goes on as it came, so a flood behind a joiner costs no event.
// The flood is published in one transaction that then pauses Redis, so it
// is all on its way before the read can be answered (well within the
// front end's command time-out).
TEST_F(RedisFrontEnds, AFloodBehindAJoinerIsDeliveredWholeAndInOrder)
{
    RedisService& first = add_front_end();
    RedisService& second = add_front_end();
    const auto redis = RedisConnection::open(shared_redis().endpoint(), 1s, 1s);
    ASSERT_TRUE(redis);
    const LeaveOnItsWay room = room_with_a_leave_on_its_way(first, second, 30, *redis);
    TestPlayer& host = *room.host;
    constexpr int kJoiner = 999'999;
    constexpr int kEvents = 100;  // past the cap of what one read holds
    ASSERT_TRUE(redis->command({"MULTI"}));
    ASSERT_TRUE(redis->command(
        {"PUBLISH", room.hostInbox, encode_parcel({host.number(), room.roomKey, "elsewhere", PlayerJoined{{kJoiner, "late", false}}})}));
    for (int i = 0; i < kEvents; ++i) {
        const Parcel event{host.number(), room.roomKey, {}, Event{kJoiner, 0, {static_cast<std::uint8_t>(i)}}};
        ASSERT_TRUE(redis->command({"PUBLISH", room.hostInbox, encode_parcel(event)}));
    }
    ASSERT_TRUE(redis->command({"CLIENT", "PAUSE", "100", "ALL"}));
    const RedisReply done = redis->command({"EXEC"});
    ASSERT_TRUE(done && done->type == REDIS_REPLY_ARRAY);

    ASSERT_TRUE(pump_until({&host}, [&] { return host.events().size() == kEvents; }));
    const auto events = host.events();
    for (int i = 0; i < kEvents; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i], (std::pair<int, std::vector<std::uint8_t>>{kJoiner, {static_cast<std::uint8_t>(i)}}));
    }
}

// A front end whose log the test reads, a host in a room of one class on
// it, and that room as Redis holds it: where damaged records are planted.
class RedisDamagedRooms : public RedisFrontEnds {
protected:
    void host_room(int playerClass)
    {
        m_pFrontEnd = m_vFrontEnds.emplace_back(redis_front_end(shared_redis().endpoint(), m_Log.sink())).get();
        m_pHost = &connected_player(*m_pFrontEnd);
        ASSERT_TRUE(m_pHost->m_Client.opCreateRoom("", class_room(playerClass)));
        ASSERT_TRUE(pump_until({m_pHost}, [&] { return m_pHost->saw("create 0"); }));
        m_pRedis = RedisConnection::open(shared_redis().endpoint(), 1s, 1s);
        ASSERT_TRUE(m_pRedis);
        m_strWorld = world_of(Hello{kAppId, kAppVersion, {}, {}});
        m_strSoundKey = room_key(m_strWorld, m_pHost->m_Client.getCurrentRoom().name);
        m_strLobby = "tm:lobby:" + lobby_key(m_strWorld, kLobbySql, "mylobby");
        const RedisReply record = m_pRedis->command({"GET", "tm:room:" + m_strSoundKey});
        const RedisReply summary = m_pRedis->command({"HGET", m_strLobby, m_strSoundKey});
        ASSERT_TRUE(record && record->type == REDIS_REPLY_STRING && summary && summary->type == REDIS_REPLY_STRING);
        m_strRecord = reply_text(*record);
        m_strSummary = reply_text(*summary);
    }

    LogLines m_Log;
    RedisService* m_pFrontEnd = nullptr;
    TestPlayer* m_pHost = nullptr;
    std::unique_ptr<RedisConnection> m_pRedis;
    std::string m_strWorld;
    std::string m_strSoundKey;  // the host's room
    std::string m_strLobby;
    std::string m_strRecord;    // the host's room's record and lobby entry
    std::string m_strSummary;
};

// Room records are text another program may have written. Each damaged
// one a join comes across is dropped from Redis and from its lobby with a
// log line, and the join goes on to a sound room.
// The log line of a room dropped for its damaged record (room names here
// need no quoting).
std::string room_dropped(const std::string& room)
{
    return "level=error event=room_dropped room=" + room + " reason=\"damaged record\"";
}

TEST_F(RedisDamagedRooms, DamagedRoomRecordsAreDroppedFromTheLobbyAndTheJoinFindsASoundRoom)
{
    ASSERT_NO_FATAL_FAILURE(host_room(4));
    RedisService& frontEnd = *m_pFrontEnd;
    TestPlayer& host = *m_pHost;
    RedisConnection& redis = *m_pRedis;
    // The lobby's searches go through its indexes: every open room, and the rooms by class.
    const std::string openIndex = m_strLobby + kKeySeparator + "open";
    const std::string classIndex = m_strLobby + kKeySeparator + "by" + kKeySeparator + "C0";

    struct Case {
        const char* name;
        const char* pattern;  // replaced in the sound room's record
        const char* replacement;
    };
    const Case cases[] = {
        {"a member number out of range", R"("n":\d+)", R"("n":1e20)"},
        {"a member number as text", R"("n":\d+)", R"("n":"abc")"},
        {"a room name as an object", R"("name":"room-\d+")", R"("name":{})"},
        {"a limit as text", R"("limit":\d+)", R"("limit":"two")"},
        {"a fractional property", R"("C0":4)", R"("C0":4.5)"},
        {"members as a number", R"("members":\[)", R"("members":7,"old":[)"},
        {"not JSON", R"(^\{)", "{{"},
    };
    std::vector<std::string> damagedKeys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = std::regex_replace(m_strRecord, std::regex(c.pattern), c.replacement);
        ASSERT_NE(damaged, m_strRecord);
        // Named to sort before the sound room, so the counted draws meet them first.
        const std::string key = room_key(m_strWorld, "bad-" + std::to_string(damagedKeys.size()));
        ASSERT_TRUE(redis.command({"SET", "tm:room:" + key, damaged}));
        ASSERT_TRUE(redis.command({"HSET", m_strLobby, key, m_strSummary}));
        ASSERT_TRUE(redis.command({"ZADD", openIndex, "0", key}));
        ASSERT_TRUE(redis.command({"ZADD", classIndex, "4", key}));
        damagedKeys.push_back(key);
    }

    TestPlayer& guest = connected_player(frontEnd);
    ASSERT_TRUE(guest.m_Client.opJoinRandomRoom(class_search("C0 = 4")));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return guest.saw("join random 0"); }));
    EXPECT_EQ(guest.m_Client.getCurrentRoom().name, host.m_Client.getCurrentRoom().name);
    for (std::size_t i = 0; i < damagedKeys.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const RedisReply inLobby = redis.command({"HEXISTS", m_strLobby, damagedKeys[i]});
        const RedisReply stored = redis.command({"EXISTS", "tm:room:" + damagedKeys[i]});
        const RedisReply open = redis.command({"ZSCORE", openIndex, damagedKeys[i]});
        const RedisReply byClass = redis.command({"ZSCORE", classIndex, damagedKeys[i]});
        ASSERT_TRUE(inLobby && stored && open && byClass);
        EXPECT_EQ(inLobby->integer, 0);
        EXPECT_EQ(stored->integer, 0);
        EXPECT_EQ(open->type, REDIS_REPLY_NIL);
        EXPECT_EQ(byClass->type, REDIS_REPLY_NIL);
        EXPECT_EQ(m_Log.count(room_dropped("bad-" + std::to_string(i))), 1);
    }

    // A record damaged under its players goes when one of them leaves.
    ASSERT_TRUE(redis.command({"SET", "tm:room:" + m_strSoundKey, "[]"}));
    guest.m_Client.opLeaveRoom();
    const std::string soundLine = room_dropped(host.m_Client.getCurrentRoom().name);
    EXPECT_TRUE(pump_until({&host, &guest}, [&] { return m_Log.count(soundLine) == 1; }));
    const RedisReply inLobby = redis.command({"HEXISTS", m_strLobby, m_strSoundKey});
    ASSERT_TRUE(inLobby);
    EXPECT_EQ(inLobby->integer, 0);
}

// A front end taken for dead has its players taken out of their rooms by
// the others. A damaged record among those rooms goes, with its lobby
// entry, and is logged as a join or a leave logs it; the sound rooms'
// leaves still go through.
TEST_F(RedisDamagedRooms, TheDamagedRoomOfADeadFrontEndIsDroppedAndLogged)
{
    ASSERT_NO_FATAL_FAILURE(host_room(12));
    TestPlayer& host = *m_pHost;
    RedisConnection& redis = *m_pRedis;

    // A front end that registered, placed two players and died: one in a
    // room whose record is damaged since, one beside the host.
    const std::string dead = "0123456789abcdef";
    constexpr int kInDamagedRoom = 999'998;
    constexpr int kBesideHost = 999'999;
    const std::string damagedKey = room_key(m_strWorld, "bad-dead");
    const std::string damaged = std::regex_replace(m_strRecord, std::regex(R"("members":\[)"), R"("members":7,"old":[)");
    const std::string shared = std::regex_replace(
        m_strRecord, std::regex(R"("members":\[)"),
        R"("members":[{"n":)" + std::to_string(kBesideHost) + R"(,"fe":")" + dead + R"(","name":"gone"},)");
    ASSERT_NE(shared, m_strRecord);
    const std::vector<std::vector<std::string>> planted = {
        {"SET", "tm:room:" + damagedKey, damaged},
        {"HSET", m_strLobby, damagedKey, m_strSummary},
        {"SET", "tm:room:" + m_strSoundKey, shared},
        {"SADD", "tm:fes", dead},
        {"HSET", "tm:fe:" + dead + ":in", std::to_string(kInDamagedRoom), damagedKey, std::to_string(kBesideHost), m_strSoundKey},
    };
    for (const std::vector<std::string>& command : planted) {
        SCOPED_TRACE(command.front() + " " + command[1]);
        const RedisReply reply = redis.command({command.begin(), command.end()});
        ASSERT_TRUE(reply && !is_error(reply.get()));
    }

    const std::string buried = "level=info event=front_end_gone player=" + std::to_string(kBesideHost);
    ASSERT_TRUE(pump_until({&host}, [&] { return m_Log.count(room_dropped("bad-dead")) == 1 && m_Log.count(buried) == 1; }));
    const RedisReply stored = redis.command({"EXISTS", "tm:room:" + damagedKey});
    const RedisReply inLobby = redis.command({"HEXISTS", m_strLobby, damagedKey});
    const RedisReply placements = redis.command({"EXISTS", "tm:fe:" + dead + ":in"});
    const RedisReply soundRoom = redis.command({"GET", "tm:room:" + m_strSoundKey});
    ASSERT_TRUE(stored && inLobby && placements && soundRoom && soundRoom->type == REDIS_REPLY_STRING);
    EXPECT_EQ(stored->integer, 0);
    EXPECT_EQ(inLobby->integer, 0);
    EXPECT_EQ(placements->integer, 0);
    EXPECT_EQ(reply_text(*soundRoom).find(std::to_string(kBesideHost)), std::string::npos);
}

// The policy can change while a front end runs: it looks again each time it
// comes back to Redis, and takes no joins until Redis keeps what it is given.
TEST(RedisEvictionPolicy, AFrontEndReconnectingToAnEvictingRedisTakesNoJoinsUntilItStopsEvicting)
{
    if (!test_support::ScratchRedis::installed())
        GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    test_support::ScratchRedis scratch;
    LogLines log;
    const auto frontEnd = redis_front_end(scratch.endpoint(), log.sink());
    ASSERT_TRUE(wait_available(*frontEnd));
    const auto redis = RedisConnection::open(scratch.endpoint(), 1s, 1s);
    ASSERT_TRUE(redis);
    ASSERT_TRUE(redis->command({"CONFIG", "SET", "maxmemory-policy", "allkeys-lru"}));
    ASSERT_TRUE(redis->command({"CLIENT", "KILL", "TYPE", "normal", "SKIPME", "yes"}));
    ASSERT_TRUE(redis->command({"CLIENT", "KILL", "TYPE", "pubsub"}));

    const std::string refused =
        "level=error event=redis_refused reason=\"redis refused: maxmemory-policy is allkeys-lru, and rooms need noeviction\"";
    ASSERT_TRUE(pump_until({}, [&] { return log.count(refused) == 1; }));
    EXPECT_FALSE(frontEnd->is_available());
    TestPlayer player(make_in_process_connector(*frontEnd));
    ASSERT_TRUE(connect(player));
    ASSERT_TRUE(player.m_Client.opCreateRoom("", class_room(1)));
    EXPECT_TRUE(pump_until({&player}, [&] { return player.saw("create " + std::to_string(error::kConnectFailed)); }));

    ASSERT_TRUE(redis->command({"CONFIG", "SET", "maxmemory-policy", "noeviction"}));
    EXPECT_TRUE(wait_available(*frontEnd));
    EXPECT_EQ(log.count(refused), 1) << "said once, not at every retry";
}

// The port of a front end program once it takes joins: it listens before
// it has registered with Redis, and a player it welcomes in between has a
// create refused. 0 when either line does not come.
std::uint16_t port_once_available(ServerProgram& program)
{
    std::uint16_t port = 0;
    bool bAvailable = false;
    while (port == 0 || !bAvailable) {
        const std::optional<std::string> line = program.line();
        if (!line)
            return 0;
        if (line->find(" event=listening ") != std::string::npos)
            port = port_of(field(*line, "address"));
        bAvailable = bAvailable || line->ends_with(" event=redis_available");
    }
    return port;
}

TEST_F(RedisFrontEnds, AFrontEndKilledMidGameIsNoticedAndItsPlayersLeaveTheirRooms)
{
    RedisService& survivor = add_front_end();
    const Endpoint redis = shared_redis().endpoint();
    // Killed without warning; --log for the line that says it takes joins.
    ServerProgram doomed({"--port", "0", "--log", "--redis", redis.host + ":" + std::to_string(redis.port)});
    const std::uint16_t port = port_once_available(doomed);
    ASSERT_NE(port, 0);
    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer& host = *m_vPlayers.emplace_back(std::make_unique<TestPlayer>(connector));
    ASSERT_TRUE(connect(host));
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
    const test_support::RefusingPort down;
    RunningServer listening;
    auto connector =
        make_tcp_connector({Endpoint{"127.0.0.1", down.port()}, Endpoint{"127.0.0.1", listening.port()}}, kTestHeartbeat);
    TestPlayer player(connector);
    EXPECT_TRUE(connect(player));
    EXPECT_EQ(listening.service().session_count(), 1u);
}

}  // namespace
}  // namespace rooms::testing
