// What only the TCP transport can suffer: bad frames, vanished peers,
// forged requests and a server that goes away.
#include "raw_client.h"
#include "room_test_support.h"

#include "rooms/protocol.h"

#include <gtest/gtest.h>

namespace rooms::testing {
namespace {

using test_support::RawClient;

// Sends the request and does not wait for its answer. Callers either read the JoinResult with
// raw.receive() or watch for the second "joined" line at a player already in the room.
void join_class_room(RawClient& raw, const std::string& filter)
{
    Join join;
    join.request = class_search(filter);
    raw.send(join);
}

// Puts a four-byte length, highest byte first, in front of a body. The length counts the body
// alone: {0x05, 0x00} becomes 00 00 00 02 05 00. Nothing is checked, so frames the encoder would
// not produce can be built too.
std::vector<std::uint8_t> with_header(std::vector<std::uint8_t> body)
{
    // Taken before the insert, after which size() would count the four header bytes as well.
    const std::size_t length = body.size();
    body.insert(body.begin(), {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    return body;
}

// Gives each test a server of its own and two players sharing one connector. The members depend on
// their order: the connector needs the port of the running server and the players need the
// connector. Destruction runs the other way, so the players go before the server.
class TcpRooms : public ::testing::Test {
protected:
    RunningServer m_Server;
    std::shared_ptr<Connector> m_pConnector =
        make_tcp_connector({Endpoint{"127.0.0.1", m_Server.port()}}, kTestHeartbeat);
    TestPlayer m_First{m_pConnector};
    TestPlayer m_Second{m_pConnector};

    // The two players in one room of class 9.
    void seat_both()
    {
        // A failed ASSERT returns from this helper only, which is why it is void; the calling test
        // goes on after it.
        ASSERT_TRUE(connect(m_First, "first"));
        ASSERT_TRUE(connect(m_Second, "second"));
        ASSERT_TRUE(m_First.m_Client.opCreateRoom("", class_room(9)));
        // The room has to exist before the second player searches, or the random join could find
        // no match.
        ASSERT_TRUE(pump_until({&m_First}, [&] { return m_First.saw("create 0"); }));
        ASSERT_TRUE(m_Second.m_Client.opJoinRandomRoom(class_search("C0 = 9")));
        // The first player logs two "joined" lines, one for its own entry and one for the second
        // player's.
        ASSERT_TRUE(pump_until({&m_First, &m_Second}, [&] { return m_First.lines_starting("joined").size() == 2; }));
    }

    // The seated players still talk to each other.
    void expect_room_still_works()
    {
        const std::uint8_t move[] = {'m', 6, 4, 4, 4};
        // Both logs start empty, so the counts below concern this one event and the check can be
        // repeated within a test, as the bad-frame loop does after each case.
        m_First.clear_log();
        m_Second.clear_log();
        ASSERT_TRUE(m_First.m_Client.opRaiseEvent(move, 0));
        EXPECT_TRUE(pump_until({&m_First, &m_Second}, [&] { return m_Second.events().size() == 1; }));
        // The sender gets no copy of its own event, and nobody has left the room in the meantime.
        EXPECT_TRUE(m_First.events().empty());
        EXPECT_TRUE(m_First.lines_starting("left").empty());
    }
};

// Each case opens a new raw connection, sends one bad frame and expects that connection to be
// closed. The two seated players are checked after every case, so damage to their room is pinned
// to the frame that caused it.
TEST_F(TcpRooms, ABadFrameClosesThatClientOnly)
{
    seat_both();
    const std::vector<std::uint8_t> hello = encode_frame(ClientMessage(Hello{kAppId, kAppVersion, "1", "raw"}));
    // Removing the byte alone would leave the reader waiting for the rest of the frame. With the
    // header lowered to match, the frame is complete by its length and the fault shows only when
    // the body is decoded.
    std::vector<std::uint8_t> cutHello(hello.begin(), hello.end() - 1);
    cutHello[3] -= 1;  // a consistent header over a body that ends inside a field
    // The header counts both bytes, so the frame is whole by its length and only decoding the body
    // can reveal the surplus byte.
    std::vector<std::uint8_t> paddedPing = with_header({0x05, 0x00});
    // 0x4001 is 16385, so the largest accepted length is 16384.
    std::vector<std::uint8_t> oversized = {0x00, 0x00, 0x40, 0x01};  // one past the limit, no body follows
    std::vector<std::uint8_t> empty = {0x00, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // True where the connection must already be identified, so that the close is owed to the
        // frame and not to a missing hello. The cut hello and the early ping are themselves the
        // first thing sent, so they go without.
        bool identifyFirst;
    };
    const Case cases[] = {
        {"unknown kind", with_header({0x7f, 1, 2, 3}), true},
        {"truncated field", cutHello, false},
        {"bytes left over", paddedPing, true},
        {"oversized length", oversized, true},
        {"empty frame", empty, true},
        {"request before hello", encode_frame(ClientMessage(Ping{})), false},
        {"a service message", encode_frame(ServerMessage(Event{m_First.number(), 0, {'m', 0, 0, 0, 0}})), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection of the previous case is closed by now, so every case needs another.
        RawClient raw(m_Server.port());
        if (c.identifyFirst) {
            ASSERT_GT(raw.identify(), 0);
        }
        raw.send_bytes(c.bytes);
        EXPECT_TRUE(raw.closed_by_service());
        expect_room_still_works();
    }
    // The last room check cleared the log and then let one event of the first player in. A forged
    // event in that player's name, delivered late, would make it two.
    EXPECT_TRUE(m_Second.lines_starting("event " + std::to_string(m_First.number())).size() == 1)
        << "the forged event never arrived";
}

TEST_F(TcpRooms, AFrameThatNeverEndsTimesOut)
{
    RawClient raw(m_Server.port());
    // The silence counts from the hello, the last whole frame: taken before
    // it, the time measured is never shorter than the time-out.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_GT(raw.identify(), 0);
    raw.send_bytes({0x00, 0x00, 0x00, 0x10, 0x01});  // promises 16 bytes, sends 1
    EXPECT_TRUE(raw.closed_by_service());
    // This lower bound tells a time-out from a service that closes at once on an incomplete frame.
    // Half the time-out is enough for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kTestHeartbeat.timeout / 2);
}

// The raw client joins the room and then falls silent with its socket still open, so the service
// can only notice by the missing traffic. The player in the room must be told, and must keep its
// own place.
TEST_F(TcpRooms, AVanishedPlayerLeavesItsRoomAfterTheHeartbeatTimeOut)
{
    ASSERT_TRUE(connect(m_First));
    ASSERT_TRUE(m_First.m_Client.opCreateRoom("", class_room(4)));
    ASSERT_TRUE(pump_until({&m_First}, [&] { return m_First.saw("create 0"); }));

    RawClient raw(m_Server.port());
    const int rawNumber = raw.identify();
    ASSERT_GT(rawNumber, 0);
    join_class_room(raw, "C0 = 4");
    // One line for the first player's own entry and one for the raw client's. Waiting for both
    // makes sure there is a member to lose before the silence is measured.
    ASSERT_TRUE(pump_until({&m_First}, [&] { return m_First.lines_starting("joined").size() == 2; }));
    // From here on the raw client sends nothing at all, not even pings.
    EXPECT_TRUE(pump_until({&m_First}, [&] { return m_First.saw("left " + std::to_string(rawNumber)); }));
    EXPECT_TRUE(raw.closed_by_service());
    // The first player was pumped the whole time, so its own connection outlived the time-out that
    // removed the other member.
    EXPECT_TRUE(m_First.m_Client.getIsInRoom());
}

TEST_F(TcpRooms, QuietPlayersAreKeptByTheirPings)
{
    seat_both();
    // No event is raised for three whole time-outs. Without pings both players would be dropped
    // within the first of them.
    pump_for({&m_First, &m_Second}, kTestHeartbeat.timeout * 3);
    EXPECT_TRUE(m_First.m_Client.getIsInRoom());
    EXPECT_TRUE(m_Second.m_Client.getIsInRoom());
    expect_room_still_works();
}

TEST_F(TcpRooms, AClientActsOnlyInItsOwnRoomAndUnderItsOwnIdentity)
{
    seat_both();
    RawClient raw(m_Server.port());
    const int rawNumber = raw.identify("intruder");
    ASSERT_GT(rawNumber, 0);

    // Outside any room an event goes nowhere, and a leave is refused.
    raw.send(RaiseEvent{0, {'m', 1, 1, 1, 1}});
    // The refused event is answered with an ErrorReply, whereas the refused leave below gets its
    // ordinary LeaveResult with the error code in it. Each reply is read before the next request
    // goes out, so the two cannot be confused.
    auto reply = raw.receive();
    ASSERT_TRUE(reply && std::holds_alternative<ErrorReply>(*reply));
    EXPECT_EQ(std::get<ErrorReply>(*reply).errorCode, error::kNotInRoom);
    raw.send(Leave{});
    reply = raw.receive();
    ASSERT_TRUE(reply && std::holds_alternative<LeaveResult>(*reply));
    EXPECT_EQ(std::get<LeaveResult>(*reply).errorCode, error::kNotInRoom);

    // The players' room is full; another room of its own hears nothing of theirs.
    join_class_room(raw, "C0 = 9");
    reply = raw.receive();
    ASSERT_TRUE(reply && std::holds_alternative<JoinResult>(*reply));
    EXPECT_EQ(std::get<JoinResult>(*reply).errorCode, error::kNoMatchFound);
    expect_room_still_works();

    // A second hello, to take another name, ends the connection.
    raw.send(Hello{kAppId, kAppVersion, "2", "first"});
    EXPECT_TRUE(raw.closed_by_service());
    expect_room_still_works();
    // The room check just before cleared the log, so this is the event it raised, and its sender
    // is the number of the first player.
    EXPECT_EQ(m_Second.events().front().first, m_First.number());
}

// Checks a refusal twice: on the wire, where it is a Welcome with an error code followed by the
// close, and through the client library, where it becomes a connect result followed by a
// disconnect.
TEST_F(TcpRooms, ARefusedHelloIsAnsweredThenClosed)
{
    RawClient raw(m_Server.port());
    raw.send(Hello{"", kAppVersion, "1", "nobody"});
    const auto reply = raw.receive();
    ASSERT_TRUE(reply && std::holds_alternative<Welcome>(*reply));
    EXPECT_EQ(std::get<Welcome>(*reply).errorCode, error::kRejected);
    EXPECT_TRUE(raw.closed_by_service());

    TestPlayer player(m_pConnector, "");
    // connect() returning true means only that the attempt has begun; the refusal arrives later,
    // through the callbacks that pump_until lets run.
    ASSERT_TRUE(player.m_Client.connect("1", "nobody"));
    EXPECT_TRUE(pump_until({&player}, [&] { return player.saw("disconnect"); }));
    // Comparing the whole log checks the order as well, and that no "connection error" line is
    // added to a refused connect.
    EXPECT_EQ(player.log(), (std::vector<std::string>{"connect " + std::to_string(error::kRejected), "disconnect"}));
}

TEST(TcpRoomsRestart, PlayersSeeTheServerGoAndCanComeBack)
{
    // Held in an optional so that the test can destroy the server and later build another while
    // the players and their connector live on.
    std::optional<RunningServer> server(std::in_place);
    // Kept because the connector is tied to this port; the second server has to listen on the same
    // one to be found.
    const std::uint16_t port = server->port();
    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer first(connector);
    TestPlayer second(connector);
    ASSERT_TRUE(connect(first));
    ASSERT_TRUE(connect(second));
    RoomOptions options;
    ASSERT_TRUE(first.m_Client.opJoinRandomOrCreateRoom("", options.setMaxPlayers(2)));
    ASSERT_TRUE(second.m_Client.opJoinRandomOrCreateRoom("", options));
    ASSERT_TRUE(pump_until({&first, &second}, [&] { return first.lines_starting("joined").size() == 2; }));

    server.reset();
    const std::string lost = "connection error " + std::to_string(error::kConnectionLost);
    ASSERT_TRUE(pump_until({&first, &second}, [&] { return first.saw("disconnect") && second.saw("disconnect"); }));
    for (TestPlayer* player : {&first, &second}) {
        // Each loss is reported once: one connection error and one disconnect per player, with no
        // repeats.
        EXPECT_EQ(player->count(lost), 1);
        EXPECT_EQ(player->count("disconnect"), 1);
        EXPECT_FALSE(player->m_Client.getIsInRoom());
        EXPECT_FALSE(player->m_Client.getIsConnected());
    }

    // Nobody listening: the connect fails, promptly.
    first.clear_log();
    ASSERT_TRUE(first.m_Client.connect("1", "first"));
    ASSERT_TRUE(pump_until({&first}, [&] { return first.saw("disconnect"); }));
    EXPECT_EQ(first.log(), (std::vector<std::string>{"connect " + std::to_string(error::kConnectFailed), "disconnect"}));

    server.emplace(port);
    first.clear_log();
    // The same player object connects again, so a lost connection and a failed connect leave it
    // usable.
    EXPECT_TRUE(connect(first));
}

// A service that answers with garbage: the client gives up on it.
TEST(TcpRoomsClient, DropsAServiceThatSendsABadFrame)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The oversized case announces 0x7f000000 bytes and sends none of them, so the client has to
    // judge by the header. The last case is a well-formed frame that travels in the wrong
    // direction.
    const Case cases[] = {
        {"unknown kind", with_header({0x90})},
        {"oversized", {0x7f, 0x00, 0x00, 0x00}},
        {"client message", encode_frame(ClientMessage(Ping{}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        // Port 0 lets the system choose a free port, which local_endpoint() then reports. The
        // acceptor listens from here on, so the client can connect before accept() is called.
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        auto connector = make_tcp_connector({Endpoint{"127.0.0.1", acceptor.local_endpoint().port()}}, kTestHeartbeat);
        TestPlayer player(connector);
        ASSERT_TRUE(player.m_Client.connect("1", "player"));
        // Blocks until a connection arrives, so it has to come after the player's connect().
        asio::ip::tcp::socket peer = acceptor.accept();
        asio::write(peer, asio::buffer(encode_frame(ServerMessage(Welcome{0, 7, ""}))));
        // The bad frame is held back until the player is connected, so its effect is a connection
        // error and not a failed connect.
        ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("connect 0"); }));
        asio::write(peer, asio::buffer(c.bytes));
        ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("disconnect"); }));
        EXPECT_TRUE(player.saw("connection error " + std::to_string(error::kProtocolViolation)));
    }
}

TEST(TcpRoomsClient, GivesUpOnAServiceThatFallsSilent)
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", acceptor.local_endpoint().port()}}, kTestHeartbeat);
    TestPlayer player(connector);
    ASSERT_TRUE(player.m_Client.connect("1", "player"));
    // The socket stays open until the test ends. Closing it earlier would show the client a closed
    // connection instead of silence.
    asio::ip::tcp::socket peer = acceptor.accept();
    asio::write(peer, asio::buffer(encode_frame(ServerMessage(Welcome{0, 7, ""}))));
    ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("connect 0"); }));
    // The peer reads nothing and answers no ping.
    EXPECT_TRUE(pump_until({&player}, [&] { return player.saw("disconnect"); }));
    EXPECT_TRUE(player.saw("connection error " + std::to_string(error::kConnectionLost)));
}

TEST(Endpoints, ParseHostPortLists)
{
    const auto two = parse_endpoints("127.0.0.1:7457,rooms.example:80");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].host, "127.0.0.1");
    EXPECT_EQ((*two)[0].port, 7457);
    EXPECT_EQ((*two)[1].host, "rooms.example");
    EXPECT_EQ((*two)[1].port, 80);
    // One bad entry fails the whole list, and a stray comma counts as an empty entry. The port
    // must be a number from 1 to 65535 with nothing after it, so 0, 65536 and 8x are refused, as
    // are a missing host or port.
    for (const char* bad : {"", "host", ":80", "host:", "host:0", "host:65536", "host:80,", "host:8x", "a:1,,b:2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_endpoints(bad));
    }
}

}  // namespace
}  // namespace rooms::testing
