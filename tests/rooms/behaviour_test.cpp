// The room service as players see it, through every transport.
#include "room_test_support.h"
#include "websocket_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

namespace rooms::testing {
namespace {

// Runs one set of room scenarios against each transport in the type list, so every transport has
// to give players the same behaviour. The fixture's helpers build on one another: a player is
// added, then connected, then seated in a room, then paired with a second one. In most tests an
// operation's return value says only whether the client accepted the call; the service's answer
// arrives later as a line in the player's log, which the test pumps for. Log lines stay until
// clear_log(), so a test that waits for the same kind of answer twice must clear in between or it
// reads the old one.
template <typename Transport>
class RoomBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asks only transports that have a ready() member; for the others the whole block is
        // dropped at compile time. A skip raised in SetUp also keeps the test body from running.
        if constexpr (requires { m_Transport.ready(); }) {
            if (!m_Transport.ready())
                GTEST_SKIP() << "redis-server or python3-websockets is not installed (scripts/install-deps installs "
                                "them)";
        }
    }

    // Players are destroyed before the service they talk to.
    Transport m_Transport;
    // Must stay declared after m_Transport, because members are destroyed in reverse order of
    // declaration. The unique_ptr keeps each player at a fixed address, so references handed out
    // earlier survive when the vector grows.
    std::vector<std::unique_ptr<TestPlayer>> m_vPlayers;

    // Creates a player without connecting it. The fixture owns it, and the reference holds until
    // the test ends.
    TestPlayer& add_player(const std::string& appId = kAppId, const std::string& appVersion = kAppVersion)
    {
        return *m_vPlayers.emplace_back(std::make_unique<TestPlayer>(m_Transport.connector(), appId, appVersion));
    }

    // A failed connect is recorded but the player is still returned, since the fatal ASSERT macros
    // cannot be used in a function that returns a value.
    TestPlayer& connected_player(const std::string& appId = kAppId, const std::string& appVersion = kAppVersion)
    {
        TestPlayer& player = add_player(appId, appVersion);
        EXPECT_TRUE(connect(player));
        return player;
    }

    // A connected player alone in a new room of the class lobby.
    TestPlayer& player_in_class_room(int playerClass, RoomOptions options)
    {
        TestPlayer& player = connected_player();
        // The playerClass argument wins over any C0 already in the caller's options. A test that
        // needs its own C0 setup has to call opCreateRoom itself.
        options.customProperties["C0"] = playerClass;
        EXPECT_TRUE(player.m_Client.opCreateRoom("", options));
        EXPECT_TRUE(pump_until({&player}, [&] { return player.saw("create 0"); }));
        return player;
    }

    // Waits for the answer to one join call and returns its line.
    std::string join_answer(TestPlayer& player, const std::string& prefix)
    {
        // The result of the wait is ignored on purpose: after a timeout no line exists, and the
        // caller's comparison then fails showing "no answer". A line left over from an earlier
        // call ends the wait at once, so clear the log before repeating an operation.
        pump_until({&player}, [&] { return !player.lines_starting(prefix).empty(); });
        const auto lines = player.lines_starting(prefix);
        return lines.empty() ? "no answer" : lines.back();
    }

    // An ASSERT in here returns from this helper only; the calling test records the failure and
    // carries on.
    void leave(TestPlayer& player)
    {
        ASSERT_TRUE(player.m_Client.opLeaveRoom());
        // Relies on no older "leave 0" being in the log, which the clear_log() below ensures for
        // the next round. That clear also removes the join answer, so a following join_answer()
        // waits for a fresh one.
        ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("leave 0"); }));
        player.clear_log();
    }

    // Two connected players in one room of the class lobby.
    std::pair<TestPlayer*, TestPlayer*> pair_in_room()
    {
        // The first player of the pair created the room, so it is also the master client; tests
        // depend on this order.
        TestPlayer& first = player_in_class_room(9, class_room(9));
        TestPlayer& second = connected_player();
        EXPECT_TRUE(second.m_Client.opJoinRandomRoom(class_search("C0 = 9")));
        // The creator logs one "joined" line for itself and one for the second player, so two
        // lines mean it knows about both. This says nothing of what the second player has
        // received, hence the separate check of its own answer.
        EXPECT_TRUE(pump_until({&first, &second}, [&] { return first.lines_starting("joined").size() == 2; }));
        EXPECT_EQ(join_answer(second, "join random"), "join random 0");
        return {&first, &second};
    }
};

using Transports = ::testing::Types<InProcessTransport, TcpTransport, RedisTransport, MixedWebSocketTransport>;
// Supplies the readable suffix googletest puts on each typed suite's name in place of a plain
// index.
class TransportNames {
public:
    template <typename T>
    static std::string GetName(int)
    {
        if (std::is_same_v<T, RedisTransport>)
            return "RedisFrontEnds";
        if (std::is_same_v<T, MixedWebSocketTransport>)
            return "TcpAndWebSocket";
        // Whatever matched no branch above ends up as "Tcp", so a transport added to the list
        // needs a branch of its own to be told apart in the results.
        return std::is_same_v<T, InProcessTransport> ? "InProcess" : "Tcp";
    }
};
TYPED_TEST_SUITE(RoomBehaviour, Transports, TransportNames);

TYPED_TEST(RoomBehaviour, ConnectingGivesEachPlayerItsOwnNumber)
{
    TestPlayer& first = this->connected_player();
    TestPlayer& second = this->connected_player();
    // Zero is what number() gives once a player has disconnected, so a live connection must have a
    // positive number.
    EXPECT_GT(first.number(), 0);
    EXPECT_GT(second.number(), 0);
    EXPECT_NE(first.number(), second.number());
    EXPECT_TRUE(first.m_Client.getIsConnected());
    EXPECT_FALSE(first.m_Client.getIsInRoom());
    // The refusal comes straight from the return value, with no reply to wait for.
    EXPECT_FALSE(first.m_Client.connect("1", "again")) << "a second connect while connected";
}

TYPED_TEST(RoomBehaviour, CreatingARoomEntersItAsMasterClient)
{
    TestPlayer& player = this->connected_player();
    ASSERT_TRUE(player.m_Client.opCreateRoom("", class_room(12)));
    ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("create 0"); }));

    const std::string self = std::to_string(player.number());
    // The line names who joined and then the members in brackets: for player number 4 alone it
    // reads "joined 4 [4]".
    EXPECT_TRUE(pump_until({&player}, [&] { return player.saw("joined " + self + " [" + self + "]"); }));
    EXPECT_TRUE(player.m_Client.getIsInRoom());
    EXPECT_TRUE(player.m_Client.getLocalPlayer().getIsMasterClient());
    const RoomState room = player.m_Client.getCurrentRoom();
    EXPECT_FALSE(room.name.empty()) << "the service names the room";
    EXPECT_EQ(room.maxPlayers, 2);
    // Compares the whole map, so an extra property added along the way would fail as well as a
    // wrong C0.
    EXPECT_EQ(room.properties, (Properties{{"C0", 12}}));
    EXPECT_FALSE(player.m_Client.opCreateRoom("", class_room(12))) << "already in a room";
}

TYPED_TEST(RoomBehaviour, ARoomNameIsTakenOnce)
{
    TestPlayer& first = this->connected_player();
    TestPlayer& second = this->connected_player();
    ASSERT_TRUE(first.m_Client.opCreateRoom("table one", class_room(1)));
    ASSERT_EQ(this->join_answer(first, "create"), "create 0");
    // The client accepts the call even though the name is taken; the refusal arrives as an error
    // code in the reply.
    ASSERT_TRUE(second.m_Client.opCreateRoom("table one", class_room(1)));
    EXPECT_EQ(this->join_answer(second, "create"), "create " + std::to_string(error::kRoomExists));
    EXPECT_FALSE(second.m_Client.getIsInRoom());
}

TYPED_TEST(RoomBehaviour, RandomJoinPicksOnlyAmongMatchingOpenRooms)
{
    // Each room gets a new host who stays seated, which keeps the room alive for the rest of the
    // test. The change runs before player_in_class_room() sets C0, so it can alter anything but
    // the class.
    auto room_of = [&](int playerClass, auto change) {
        RoomOptions options = class_room(playerClass);
        change(options);
        return this->player_in_class_room(playerClass, options).m_Client.getCurrentRoom().name;
    };
    const auto keep = [](RoomOptions&) {};
    // A class 9 room made full first, while it is the only one to match.
    room_of(9, keep);
    // Host and filler take both seats. This has to happen before the second class 9 room exists,
    // or the filler could land in that one instead.
    TestPlayer& filler = this->connected_player();
    ASSERT_TRUE(filler.m_Client.opJoinRandomRoom(class_search("C0 = 9")));
    ASSERT_EQ(this->join_answer(filler, "join random"), "join random 0");

    const std::string class3 = room_of(3, keep);
    const std::string class9 = room_of(9, keep);
    const std::string class15 = room_of(15, keep);
    // The names of these rooms are not kept: if a search ever entered one, its name would turn up
    // in the joined set and break the comparison.
    room_of(9, [](RoomOptions& o) { o.open = false; });
    room_of(9, [](RoomOptions& o) { o.visible = false; });
    room_of(9, [](RoomOptions& o) { o.lobbyName = "otherlobby"; });
    // This room still has C0 = 9 but does not list it, so the filters on C0 miss it and only the
    // empty filter finds it.
    const std::string unlisted = room_of(9, [](RoomOptions& o) { o.listedProperties.clear(); });  // C0 hidden from filters
    room_of(9, [](RoomOptions& o) { o.setMaxPlayers(3); });          // another player limit

    struct Case {
        const char* filter;
        std::set<std::string> rooms;  // empty: no match
    };
    // The candidates hold the values 3, 9 and 15. For example, "(C0 <= 3 OR C0 >= 15) AND C0 !=
    // 15" first keeps 3 and 15, then drops 15, which leaves class3. One case puts the number on
    // the left of the comparison, which must work too.
    const Case cases[] = {
        {"C0 = 9", {class9}},
        {"c0 = 9", {}},  // property names keep their case
        {"C0 >= 10", {class15}},
        {"C0 > 3 AND C0 < 15", {class9}},
        {"C0 < 3", {}},
        {"C0 = 3 OR C0 = 15", {class3, class15}},
        {"(C0 <= 3 OR C0 >= 15) AND C0 != 15", {class3}},
        {"1 <= C0 AND C0 <= 18", {class3, class9, class15}},
        {"C1 = 0", {}},  // a property no room has
        {"", {class3, class9, class15, unlisted}},
    };
    TestPlayer& seeker = this->connected_player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::set<std::string> joined;
        // The transports' services draw 0, 1, 2, ...: as many joins in a
        // row as rooms match take each of them once.
        const std::size_t attempts = std::max<std::size_t>(c.rooms.size(), 1);
        // A case without matches still needs one attempt to see the refusal, hence the minimum of
        // 1. With three matching rooms there are three joins, and a room drawn twice would leave
        // the set one name short.
        for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
            seeker.clear_log();
            ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(class_search(c.filter)));
            const std::string answer = this->join_answer(seeker, "join random");
            if (c.rooms.empty()) {
                EXPECT_EQ(answer, "join random " + std::to_string(error::kNoMatchFound));
                // The seeker entered no room, so there is nothing to leave.
                continue;
            }
            ASSERT_EQ(answer, "join random 0");
            joined.insert(seeker.m_Client.getCurrentRoom().name);
            // Gives the seat back; otherwise the room would be full for later attempts and cases,
            // and the seeker could not start its next join from outside a room.
            this->leave(seeker);
        }
        if (!c.rooms.empty()) {
            EXPECT_EQ(joined, c.rooms);
        }
    }
}

// Names that begin alike and values below zero are told apart.
TYPED_TEST(RoomBehaviour, FiltersReadEachPropertyByItsWholeName)
{
    RoomOptions options = class_room(0);
    // Replaces the properties from class_room(). The room is created directly because
    // player_in_class_room() would overwrite the negative C0.
    options.customProperties = {{"C0", -4}, {"C01", 7}};
    // Both names must be listed, or the filters could not see them and the cases expected to match
    // would fail.
    options.listedProperties = {"C0", "C01"};
    TestPlayer& host = this->connected_player();
    ASSERT_TRUE(host.m_Client.opCreateRoom("", options));
    ASSERT_EQ(this->join_answer(host, "create"), "create 0");

    struct Case {
        const char* filter;
        bool matches;
    };
    // "C0 = 7" would match only if C01 were read as C0. "C0 > -1" is false for -4 but would be
    // true if the minus sign of the stored value were lost, since 4 > -1.
    const Case cases[] = {{"C0 = 7", false}, {"C0 < 0", true}, {"C01 = 7", true}, {"C0 > -1", false}, {"C1 = 7", false}};
    TestPlayer& seeker = this->connected_player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        seeker.clear_log();
        ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(class_search(c.filter)));
        const std::string answer = this->join_answer(seeker, "join random");
        EXPECT_EQ(answer, "join random " + std::to_string(c.matches ? 0 : error::kNoMatchFound));
        if (answer == "join random 0")
            this->leave(seeker);
    }
}

TYPED_TEST(RoomBehaviour, TheDefaultLobbyMatchesExpectedPropertiesExactly)
{
    RoomOptions plain;
    plain.customProperties = {{"C0", 4}};
    TestPlayer& host = this->connected_player();
    ASSERT_TRUE(host.m_Client.opCreateRoom("", plain.setMaxPlayers(2)));
    ASSERT_EQ(this->join_answer(host, "create"), "create 0");

    struct Case {
        Properties expected;
        int answer;
    };
    // A wrong value, a wrong name, then the exact pair. The match has to come last, because the
    // seeker stays in the room it joins and the loop never leaves.
    const Case cases[] = {{{{"C0", 5}}, error::kNoMatchFound}, {{{"C1", 4}}, error::kNoMatchFound}, {{{"C0", 4}}, 0}};
    TestPlayer& seeker = this->connected_player();
    for (const Case& c : cases) {
        // Reads the first entry, so every case needs at least one expected property.
        SCOPED_TRACE(c.expected.begin()->first + "=" + std::to_string(c.expected.begin()->second));
        seeker.clear_log();
        JoinRandomRequest request;
        request.expectedProperties = c.expected;
        ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(request));
        EXPECT_EQ(this->join_answer(seeker, "join random"), "join random " + std::to_string(c.answer));
    }
}

TYPED_TEST(RoomBehaviour, AMalformedFilterIsAnErrorReplyAndTheClientCarriesOn)
{
    // Puts a matching room in place, so that the last search can succeed and the earlier errors
    // cannot be put down to an empty lobby.
    this->player_in_class_room(9, class_room(9));
    TestPlayer& seeker = this->connected_player();
    // The client sends the filter without judging it, so the call succeeds and the error comes
    // back as a reply.
    ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(class_search("C0 = = 9")));
    EXPECT_EQ(this->join_answer(seeker, "join random"), "join random " + std::to_string(error::kMalformedFilter));
    EXPECT_TRUE(seeker.m_Client.getIsConnected());

    JoinRandomRequest filterInDefaultLobby;
    // The filter itself is well formed; what makes the request invalid is using it without naming
    // a lobby.
    filterInDefaultLobby.sqlFilter = "C0 = 9";
    seeker.clear_log();
    ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(filterInDefaultLobby));
    EXPECT_EQ(this->join_answer(seeker, "join random"), "join random " + std::to_string(error::kInvalidRequest));

    seeker.clear_log();
    ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(class_search("C0 = 9")));
    EXPECT_EQ(this->join_answer(seeker, "join random"), "join random 0");
}

TYPED_TEST(RoomBehaviour, JoinRandomOrCreateCreatesWhenNothingMatchesThenFillsThatRoom)
{
    RoomOptions options;
    options.setMaxPlayers(2);
    TestPlayer& first = this->connected_player();
    TestPlayer& second = this->connected_player();
    ASSERT_TRUE(first.m_Client.opJoinRandomOrCreateRoom("", options));
    // The answer reads the same whether the player joined or created, so only the room names
    // compared below show that the second call found the first one's room.
    ASSERT_EQ(this->join_answer(first, "join or create"), "join or create 0");
    ASSERT_TRUE(second.m_Client.opJoinRandomOrCreateRoom("", options));
    ASSERT_EQ(this->join_answer(second, "join or create"), "join or create 0");

    EXPECT_EQ(first.m_Client.getCurrentRoom().name, second.m_Client.getCurrentRoom().name);
    // Members are listed in joining order: with numbers 4 and 7 both players must log "joined 7 [4
    // 7]".
    const std::string both = "[" + std::to_string(first.number()) + " " + std::to_string(second.number()) + "]";
    const std::string joined = "joined " + std::to_string(second.number()) + " " + both;
    EXPECT_TRUE(pump_until({&first, &second}, [&] { return first.saw(joined) && second.saw(joined); }));
    EXPECT_TRUE(first.m_Client.getLocalPlayer().getIsMasterClient());
    EXPECT_FALSE(second.m_Client.getLocalPlayer().getIsMasterClient());
}

TYPED_TEST(RoomBehaviour, ARoomTakesNoMorePlayersThanItsLimit)
{
    struct Case {
        int limit;
        int joiners;  // who try to join after the creator
        int admitted;
    };
    // The creator already holds one seat, so a limit of 3 leaves two for three joiners and the
    // last is turned away.
    const Case cases[] = {{2, 2, 1}, {3, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        // Classes 20 and 30 keep the two cases apart, as the first case's room still exists while
        // the second runs.
        RoomOptions options = class_room(c.limit * 10);
        options.setMaxPlayers(c.limit);
        this->player_in_class_room(c.limit * 10, options);
        int admitted = 0;
        for (int i = 0; i < c.joiners; ++i) {
            TestPlayer& joiner = this->connected_player();
            JoinRandomRequest request = class_search("C0 = " + std::to_string(c.limit * 10));
            // The search has to ask for the room's own limit, because rooms with another limit do
            // not match.
            request.maxPlayers = c.limit;
            ASSERT_TRUE(joiner.m_Client.opJoinRandomRoom(request));
            // Adds 1 for an admission and 0 for anything else, a missing answer included. Admitted
            // joiners stay seated, so the room fills up.
            admitted += this->join_answer(joiner, "join random") == "join random 0";
        }
        EXPECT_EQ(admitted, c.admitted);
    }
}

TYPED_TEST(RoomBehaviour, LeavingTellsTheOtherPlayerAndReopensTheSeat)
{
    // Named, not bound: clang 14 cannot capture a structured binding.
    auto peers = this->pair_in_room();
    auto& first = std::get<0>(peers);
    auto& second = std::get<1>(peers);
    // Kept for the end, where the third player must land in this same room and not merely in some
    // room.
    const std::string room = first->m_Client.getCurrentRoom().name;
    ASSERT_TRUE(second->m_Client.opLeaveRoom());
    // Waits for both lines together, so the test does not depend on which player hears first.
    EXPECT_TRUE(pump_until({first, second}, [&] {
        return second->saw("leave 0") && first->saw("left " + std::to_string(second->number()));
    }));
    EXPECT_FALSE(second->m_Client.getIsInRoom());
    EXPECT_TRUE(second->m_Client.getIsConnected());
    EXPECT_FALSE(second->m_Client.opLeaveRoom()) << "not in a room";
    EXPECT_EQ(first->m_Client.getCurrentRoom().players.size(), 1u);

    TestPlayer& third = this->connected_player();
    ASSERT_TRUE(third.m_Client.opJoinRandomRoom(class_search("C0 = 9")));
    EXPECT_EQ(this->join_answer(third, "join random"), "join random 0");
    EXPECT_EQ(third.m_Client.getCurrentRoom().name, room);
}

TYPED_TEST(RoomBehaviour, TheMasterClientPassesToTheEarliestRemainingJoiner)
{
    RoomOptions options = class_room(5);
    options.setMaxPlayers(3);
    TestPlayer& first = this->player_in_class_room(5, options);
    TestPlayer& second = this->connected_player();
    TestPlayer& third = this->connected_player();
    // Each join is answered before the next one starts, which fixes the joining order that the
    // hand-over depends on.
    for (TestPlayer* joiner : {&second, &third}) {
        JoinRandomRequest request = class_search("C0 = 5");
        request.maxPlayers = 3;
        ASSERT_TRUE(joiner->m_Client.opJoinRandomRoom(request));
        ASSERT_EQ(this->join_answer(*joiner, "join random"), "join random 0");
    }
    // The second player logs its own arrival and then the third's, so two lines mean the room is
    // complete from its side before anyone leaves.
    ASSERT_TRUE(pump_until({&first, &second, &third}, [&] { return second.lines_starting("joined").size() == 2; }));

    // Both numbers are saved up front because number() falls to 0 on disconnect, and the second
    // player's is still needed in the last expected line.
    const std::string firstNumber = std::to_string(first.number());
    const std::string secondNumber = std::to_string(second.number());
    this->leave(first);
    // With numbers 1 and 2 this reads "master 2 after 1": the new master client, then the one who
    // went.
    const std::string handOver = "master " + secondNumber + " after " + firstNumber;
    ASSERT_TRUE(pump_until({&second, &third}, [&] { return second.saw(handOver) && third.saw(handOver); }));
    EXPECT_TRUE(second.m_Client.getLocalPlayer().getIsMasterClient());
    EXPECT_FALSE(third.m_Client.getLocalPlayer().getIsMasterClient());
    EXPECT_EQ(third.m_Client.getCurrentRoom().masterNumber, second.number());

    // A connection that ends counts as leaving, master client or not.
    second.m_Client.disconnect();
    const std::string secondHandOver = "master " + std::to_string(third.number()) + " after " + secondNumber;
    EXPECT_TRUE(pump_until({&second, &third}, [&] { return third.saw(secondHandOver); }));
    EXPECT_TRUE(third.m_Client.getLocalPlayer().getIsMasterClient());
    EXPECT_EQ(second.count("disconnect"), 1);
}

TYPED_TEST(RoomBehaviour, EventsReachTheOtherPlayersInOrderAndNeverTheSender)
{
    // More than 256, so the index needs two bytes and every event is distinct: 299 travels as low
    // byte 43 and high byte 1.
    constexpr int kEvents = 300;
    // Named, not bound: clang 14 cannot capture a structured binding.
    auto peers = this->pair_in_room();
    auto& first = std::get<0>(peers);
    auto& second = std::get<1>(peers);
    for (int i = 0; i < kEvents; ++i) {
        const std::uint8_t content[] = {'m', static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        ASSERT_TRUE(first->m_Client.opRaiseEvent(content, 0));
    }
    const std::uint8_t reply[] = {'s', 7};
    ASSERT_TRUE(second->m_Client.opRaiseEvent(reply, 3));
    // The counts are compared for equality, since an event echoed to its sender would push a count
    // too high. Being an ASSERT, it also guarantees that the loop below indexes only events that
    // arrived.
    ASSERT_TRUE(pump_until({first, second}, [&] {
        return second->events().size() == kEvents && first->events().size() == 1;
    }));
    const auto received = second->events();
    for (int i = 0; i < kEvents; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].first, first->number());
        EXPECT_EQ(received[i].second,
                  (std::vector<std::uint8_t>{'m', static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
    }
    // The line holds the sender, the second argument of opRaiseEvent and the content in decimal,
    // where 's' is 115.
    EXPECT_TRUE(first->saw("event " + std::to_string(second->number()) + " 3 [115 7]"));
}

TYPED_TEST(RoomBehaviour, EventsNeedARoom)
{
    TestPlayer& player = this->connected_player();
    const std::uint8_t content[] = {'m', 1, 2, 3, 4};
    EXPECT_FALSE(player.m_Client.opRaiseEvent(content, 0));
    // One byte over the limit, the smallest size that has to be refused.
    const std::vector<std::uint8_t> tooLong(kMaxEventBytes + 1, 'x');
    // Named, not bound: clang 14 cannot capture a structured binding.
    auto peers = this->pair_in_room();
    auto& first = std::get<0>(peers);
    auto& second = std::get<1>(peers);
    EXPECT_FALSE(first->m_Client.opRaiseEvent(tooLong, 0));
    EXPECT_TRUE(second->m_Client.opRaiseEvent(content, 0));
}

TYPED_TEST(RoomBehaviour, PlayersOfAnotherApplicationOrVersionNeverMeet)
{
    struct Case {
        const char* appId;
        const char* appVersion;
        bool meets;
    };
    // The matching case shows that this very search can find the host's room, so the refusals
    // before it come from the differing application or version.
    const Case cases[] = {
        {kAppId, "1.0.1", false},
        {"another-game", kAppVersion, false},
        {kAppId, kAppVersion, true},
    };
    RoomOptions options;
    options.setMaxPlayers(8);
    TestPlayer& host = this->connected_player();
    ASSERT_TRUE(host.m_Client.opCreateRoom("lobby table", options));
    ASSERT_EQ(this->join_answer(host, "create"), "create 0");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.appId) + " " + c.appVersion);
        TestPlayer& seeker = this->connected_player(c.appId, c.appVersion);
        ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom({}));
        EXPECT_EQ(this->join_answer(seeker, "join random"),
                  "join random " + std::to_string(c.meets ? 0 : error::kNoMatchFound));
        if (!c.meets) {
            // Its own world has its own room names too.
            seeker.clear_log();
            // The same name that would be refused as taken within the host's application and
            // version is free here.
            ASSERT_TRUE(seeker.m_Client.opCreateRoom("lobby table", options));
            EXPECT_EQ(this->join_answer(seeker, "create"), "create 0");
        }
    }
}

TYPED_TEST(RoomBehaviour, DisconnectingReportsOnceAndAllowsANewConnection)
{
    // Named, not bound: clang 14 cannot capture a structured binding.
    auto peers = this->pair_in_room();
    auto& first = std::get<0>(peers);
    auto& second = std::get<1>(peers);
    // Built before disconnecting, because the player's number is 0 afterwards.
    const std::string left = "left " + std::to_string(first->number());
    first->m_Client.disconnect();
    // A repeated call must do nothing; the count of one "disconnect" line below checks that.
    first->m_Client.disconnect();
    EXPECT_FALSE(first->m_Client.getIsInRoom());
    EXPECT_EQ(first->number(), 0);
    EXPECT_TRUE(pump_until({first, second}, [&] { return second->saw(left); }));
    // A line that should not come cannot be waited for, so this gives a second report 50 ms to
    // show up before counting.
    pump_for({first}, 50ms);
    EXPECT_EQ(first->count("disconnect"), 1);
    // A disconnect the player asked for must not be logged as a connection error as well.
    EXPECT_TRUE(first->lines_starting("connection error").empty());

    first->clear_log();
    EXPECT_TRUE(connect(*first));
}

// The connection manager sends moves from the main thread while its service
// thread sits in service(); neither may lose or corrupt anything.
TYPED_TEST(RoomBehaviour, CallsFromTwoThreadsAtOnce)
{
    constexpr int kEvents = 500;
    // Named, not bound: clang 14 cannot capture a structured binding.
    auto peers = this->pair_in_room();
    auto& first = std::get<0>(peers);
    auto& second = std::get<1>(peers);
    std::atomic<bool> stop = false;
    // Services the first player throughout the test, while the main thread calls into the same
    // client.
    std::thread serviceThread([&, player = first] {
        while (!stop) {
            player->m_Client.service();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < kEvents; ++i) {
        const std::uint8_t content[] = {'m', static_cast<std::uint8_t>(i)};
        EXPECT_TRUE(first->m_Client.opRaiseEvent(content, 0));
        EXPECT_TRUE(first->m_Client.getIsInRoom());
        // Every hundredth event, at 0, 100 and so on up to 400, the main thread calls service()
        // too, so both threads can be inside it at once.
        if (i % 100 == 0)
            first->m_Client.service();
    }
    EXPECT_TRUE(pump_until({second}, [&] { return second->events().size() == kEvents; }));
    const std::uint8_t answer[] = {'s', 1};
    ASSERT_TRUE(second->m_Client.opRaiseEvent(answer, 0));
    // Only the second player is pumped here; the answer reaches the first one through the service
    // thread.
    EXPECT_TRUE(pump_until({second}, [&] { return first->events().size() == 1; }));
    // Disconnects while the other thread may still be in service(), so that overlap is exercised
    // too. The flag must be set before join(), or the loop would never end.
    first->m_Client.disconnect();
    stop = true;
    serviceThread.join();
    const auto received = second->events();
    // The content carries only the low byte of the index, so the expected value wraps: event 256
    // holds 0 and event 499 holds 243.
    for (int i = 0; i < kEvents; ++i)
        EXPECT_EQ(received[i].second[1], static_cast<std::uint8_t>(i));
}

}  // namespace
}  // namespace rooms::testing
