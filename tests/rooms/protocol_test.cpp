/*
 * Pins the wire format of the room protocol from both ends. Messages are encoded to frames, a
 * four-byte big-endian length followed by a body whose first byte is the kind, and the bodies are
 * decoded again. The sample builders feed the round-trip, field and truncation tests, while the
 * golden tables compare frames with fixed hex. The last tests hand the decoders and the header
 * reader bytes that must be refused. The tests share no state, so they can run in any order.
 */
#include "rooms/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace rooms {
namespace {

// Returns a view into the frame, not a copy, so the frame must outlive it. A temporary frame is
// fine only while the body is decoded within the same expression. The frame must hold at least the
// header.
std::span<const std::uint8_t> body_of(const std::vector<std::uint8_t>& frame)
{
    return std::span(frame).subspan(kFrameHeaderBytes);
}

// One message of each client kind. The position matters: FieldsSurviveTheRoundTrip takes element 1
// and expects the join.
std::vector<ClientMessage> sample_client_messages()
{
    Join join;
    join.kind = JoinKind::RandomOrCreate;
    join.request.expectedProperties = {{"C0", -7}};
    join.request.maxPlayers = 2;
    join.request.lobbyName = "mylobby";
    join.request.lobbyType = kLobbySql;
    join.request.sqlFilter = "1 <= C0 AND C0 <= 9";
    join.roomName = "table";
    join.options.visible = false;
    // 2147483647 is the largest signed 32-bit value, so with the -7 above the samples cover both
    // signs and the upper end of a property value.
    join.options.customProperties = {{"C0", 9}, {"C1", 2147483647}};
    join.options.listedProperties = {"C0"};
    join.options.setMaxPlayers(2);
    return {Hello{"app", "1.0.0", "1766500000", "user1766500000"}, join, Leave{},
            RaiseEvent{0, {'m', 1, 2, 3, 4}}, Ping{}};
}

std::vector<ServerMessage> sample_server_messages()
{
    JoinResult result;
    result.kind = JoinKind::Create;
    result.room = RoomState{"room-1", 2, {{"C0", 3}}, {{4, "user4", true}, {9, "user9", false}}, 4};
    return {Welcome{0, 42, ""}, result, PlayerJoined{{9, "user9", false}}, PlayerLeft{4, 9},
            LeaveResult{error::kNotInRoom, "not in a room"}, Event{4, 0, {'c', 'k', 'r', 12, 70, 10}},
            ErrorReply{error::kNotInRoom, "event outside a room"}, Pong{}};
}

// Compares the re-encoded bytes instead of the messages, so the message types need no equality
// operator. A failed ASSERT returns from this helper only: the remaining samples are skipped, but
// the calling test goes on.
template <typename Message, typename Decode>
void expect_round_trips(const std::vector<Message>& messages, Decode decode)
{
    for (const Message& message : messages) {
        SCOPED_TRACE(message.index());
        const std::vector<std::uint8_t> frame = encode_frame(message);
        const std::optional<std::size_t> length =
            read_frame_length(std::span<const std::uint8_t, kFrameHeaderBytes>(frame.data(), kFrameHeaderBytes));
        ASSERT_TRUE(length);
        // The length in the header counts the body alone, kind byte included, and not the header
        // itself.
        EXPECT_EQ(*length, frame.size() - kFrameHeaderBytes);
        const std::optional<Message> decoded = decode(body_of(frame));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(encode_frame(*decoded), frame);
    }
}

// Two lowercase digits a byte, high half first: 0x2a gives 2 and then 10, hence "2a". The golden
// strings must be lowercase too, as they are compared as text.
std::string hex_of(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

template <typename Message>
struct Golden {
    Message message;
    const char* frame;  // hex, header included
};

// Front ends and games of different releases talk to each other: these
// frames are the protocol. A change here breaks every deployed peer; a new
// kind gets a new row at the end of its table.
template <typename Message, typename Decode>
void expect_golden_frames(const std::vector<Golden<Message>>& table, Decode decode)
{
    ASSERT_EQ(table.size(), std::variant_size_v<Message>) << "every kind has its golden frame";
    for (std::size_t kind = 0; kind < table.size(); ++kind) {
        const Golden<Message>& row = table[kind];
        SCOPED_TRACE(row.frame);
        // Together with the size check this leaves no kind missing or listed twice: row 0 must
        // hold index 0, row 1 index 1, and so on.
        ASSERT_EQ(row.message.index(), kind) << "rows in the order of the kinds";
        const std::vector<std::uint8_t> frame = encode_frame(row.message);
        EXPECT_EQ(hex_of(frame), row.frame);
        const std::optional<Message> decoded = decode(body_of(frame));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(hex_of(encode_frame(*decoded)), row.frame);
    }
}

TEST(Protocol, EveryKindEncodesToItsPinnedBytes)
{
    Join join;
    join.kind = JoinKind::RandomOrCreate;
    // The -7 goes out in two's complement as fffffff9, right after its key 00024330, which is
    // length 2 and then "C0".
    join.request = JoinRandomRequest{{{"C0", -7}}, 2, "L", kLobbySql, "C0=1"};
    join.roomName = "r";
    join.options.visible = false;
    join.options.customProperties = {{"C0", 9}};
    join.options.listedProperties = {"C0"};
    join.options.lobbyName = "L";
    join.options.lobbyType = kLobbySql;
    join.options.setMaxPlayers(2);
    // Strings carry a two-byte length. Hello's body is 1 kind byte, then 2+3 for "app", 2+5 for
    // "1.0.0", 2+2 for "42" and 2+3 for "ann": 22 bytes, or 0x16 in the header.
    expect_golden_frames<ClientMessage>(
        {
            {Hello{"app", "1.0.0", "42", "ann"}, "000000160100036170700005312e302e30000234320003616e6e"},
            {join, "000000370202000100024330fffffff90000000200014c02000443303d310001720001000000020001000243300000000900"
                   "010002433000014c02"},
            {Leave{}, "0000000103"},
            {RaiseEvent{0, {109, 1}}, "00000006040000026d01"},
            {Ping{}, "0000000105"},
        },
        decode_client_message);

    JoinResult result;
    result.kind = JoinKind::Create;
    result.room = RoomState{"room-1", 2, {{"C0", 3}}, {{4, "a", true}, {9, "b", false}}, 4};
    // Service kinds count up from 0x81, where client kinds start at 0x01, so a body sent the wrong
    // way matches no kind. The event row is kind 86, sender 00000004, code 00, payload length 0001
    // and payload 63: nine bytes.
    expect_golden_frames<ServerMessage>(
        {
            {Welcome{0, 42, ""}, "0000000b81000000000000002a0000"},
            {result, "0000003482010000000000000006726f6f6d2d31000000020001000243300000000300020000000400016101000000"
                     "090001620000000004"},
            {PlayerJoined{{9, "b", false}}, "00000009830000000900016200"},
            {PlayerLeft{4, 9}, "00000009840000000400000009"},
            {LeaveResult{6, "no"}, "00000009850000000600026e6f"},
            {Event{4, 0, {99}}, "00000009860000000400000163"},
            {ErrorReply{6, "x"}, "000000088700000006000178"},
            {Pong{}, "0000000188"},
        },
        decode_server_message);
}

TEST(Protocol, EveryMessageSurvivesTheRoundTrip)
{
    expect_round_trips(sample_client_messages(), decode_client_message);
    expect_round_trips(sample_server_messages(), decode_server_message);
}

TEST(Protocol, FieldsSurviveTheRoundTrip)
{
    // The temporary frame lives until the end of this statement, which is long enough for the
    // decoding.
    const auto decoded = decode_client_message(body_of(encode_frame(sample_client_messages()[1])));
    ASSERT_TRUE(decoded);
    const Join& join = std::get<Join>(*decoded);
    EXPECT_EQ(join.kind, JoinKind::RandomOrCreate);
    EXPECT_EQ(join.request.sqlFilter, "1 <= C0 AND C0 <= 9");
    EXPECT_EQ(join.request.expectedProperties, (Properties{{"C0", -7}}));
    EXPECT_EQ(join.options.customProperties, (Properties{{"C0", 9}, {"C1", 2147483647}}));
    EXPECT_FALSE(join.options.visible);
    // The sample never sets this one, so the default has to come through as well.
    EXPECT_TRUE(join.options.open);
    EXPECT_EQ(join.options.maxPlayers, 2);
}

// Every shorter body, and every body with a byte more, is refused whole.
TEST(Protocol, TruncatedOrPaddedBodiesAreRefused)
{
    for (const ClientMessage& message : sample_client_messages()) {
        SCOPED_TRACE(message.index());
        const std::vector<std::uint8_t> frame = encode_frame(message);
        const std::span<const std::uint8_t> body = body_of(frame);
        // Starts at 0, so the empty body is tried too. For Leave, whose body is the kind byte
        // alone, that is the only cut.
        for (std::size_t length = 0; length < body.size(); ++length)
            EXPECT_FALSE(decode_client_message(body.first(length))) << "cut to " << length;
        std::vector<std::uint8_t> padded(body.begin(), body.end());
        padded.push_back(0);
        EXPECT_FALSE(decode_client_message(padded));
    }
}

TEST(Protocol, UnknownKindsAndValuesAreRefused)
{
    // Client kinds run from 0x01 to 0x05, so 0x00 and 0x06 are the nearest values on either side.
    const std::vector<std::vector<std::uint8_t>> bodies = {
        {0x00},
        {0x06},
        {0x7f},
        {0x81},            // a service message sent to the service
        {0xff},
        {0x02, 0x03},      // a join of an unknown kind
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(static_cast<int>(body[0]));
        EXPECT_FALSE(decode_client_message(body));
    }
    EXPECT_FALSE(decode_server_message(std::vector<std::uint8_t>{0x01})) << "a client message sent to a client";

    // A flag must be 0 or 1: in an empty join the visible flag follows the
    // kind bytes (2), the request (2 + 4 + 2 + 1 + 2) and the room name (2).
    std::vector<std::uint8_t> join = encode_frame(ClientMessage(Join{}));
    const std::size_t visibleFlag = kFrameHeaderBytes + 15;
    // Guards the offset: if the layout of a join shifts, the test stops here instead of changing
    // some other byte.
    ASSERT_EQ(join[visibleFlag], 1);
    join[visibleFlag] = 2;
    EXPECT_FALSE(decode_client_message(body_of(join)));
}

// Both ends of the range are tried: 0 is refused and 1 accepted, 0x4000 (16384) is accepted as the
// maximum and 0x4001 refused.
TEST(Protocol, FrameLengthsOutsideTheLimitAreRefusedFromTheHeader)
{
    struct Case {
        std::array<std::uint8_t, kFrameHeaderBytes> header;
        std::optional<std::size_t> length;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, std::nullopt},
        {{0, 0, 0, 1}, 1},
        {{0, 0, 0x40, 0x00}, kMaxFrameBytes},
        {{0, 0, 0x40, 0x01}, std::nullopt},
        {{0xff, 0xff, 0xff, 0xff}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels a case by its two low bytes: 0x40 and 0x01 give 64 * 256 + 1 = 16385.
        SCOPED_TRACE(static_cast<int>(c.header[2]) * 256 + c.header[3]);
        EXPECT_EQ(read_frame_length(c.header), c.length);
    }
}

}  // namespace
}  // namespace rooms
