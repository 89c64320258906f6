/*
 * Turns messages into binary frames and frame bodies back into messages. Encoding writes a kind
 * byte taken from the variant's index, then the fields of the alternative held, and last the
 * length in front. Decoding goes the other way: the kind byte picks a decoder from a table, and
 * that decoder reads the fields of its one alternative. No state is kept between calls.
 */
#include "rooms/protocol.h"

#include "rooms/wire.h"

#include <array>
#include <utility>

// The fields of every record, in wire order; one list serves both
// directions. They live beside the archives so that the archives find them.
namespace rooms::wire {

// The fields of every record, in wire order; one list serves both directions.
template <typename Archive>
void fields(Archive& a, JoinRandomRequest& r)
{
    a(r.expectedProperties), a(r.maxPlayers), a(r.lobbyName), a(r.lobbyType), a(r.sqlFilter);
}
template <typename Archive>
void fields(Archive& a, RoomOptions& r)
{
    a(r.visible), a(r.open), a(r.maxPlayers), a(r.customProperties), a(r.listedProperties), a(r.lobbyName),
        a(r.lobbyType);
}
template <typename Archive>
void fields(Archive& a, Player& r)
{
    a(r.number), a(r.name), a(r.isMasterClient);
}
template <typename Archive>
void fields(Archive& a, RoomState& r)
{
    a(r.name), a(r.maxPlayers), a(r.properties), a(r.players), a(r.masterNumber);
}
template <typename Archive>
void fields(Archive& a, Hello& r)
{
    a(r.appId), a(r.appVersion), a(r.userId), a(r.userName);
}
template <typename Archive>
void fields(Archive& a, Join& r)
{
    // All four fields go on the wire whatever the kind, so a Random join still carries a room name
    // and options.
    a(r.kind), a(r.request), a(r.roomName), a(r.options);
}
// No fields, so the body is the kind byte alone: Leave has index 2, which makes the whole frame 00
// 00 00 01 03.
template <typename Archive>
void fields(Archive&, Leave&) {}
template <typename Archive>
void fields(Archive& a, RaiseEvent& r)
{
    a(r.code), a(r.content);
}
template <typename Archive>
void fields(Archive&, Ping&) {}
template <typename Archive>
void fields(Archive& a, Welcome& r)
{
    a(r.errorCode), a(r.playerNumber), a(r.message);
}
template <typename Archive>
void fields(Archive& a, JoinResult& r)
{
    a(r.kind), a(r.errorCode), a(r.message), a(r.room);
}
template <typename Archive>
void fields(Archive& a, PlayerJoined& r)
{
    a(r.player);
}
template <typename Archive>
void fields(Archive& a, PlayerLeft& r)
{
    a(r.playerNumber), a(r.masterNumber);
}
template <typename Archive>
void fields(Archive& a, LeaveResult& r)
{
    a(r.errorCode), a(r.message);
}
template <typename Archive>
void fields(Archive& a, Event& r)
{
    a(r.senderNumber), a(r.code), a(r.content);
}
template <typename Archive>
void fields(Archive& a, ErrorReply& r)
{
    a(r.errorCode), a(r.message);
}
template <typename Archive>
void fields(Archive&, Pong&) {}

}  // namespace rooms::wire

namespace rooms {
namespace {

// The kind byte of alternative i of each message variant.
constexpr std::uint8_t kClientKindBase = 0x01;
constexpr std::uint8_t kServerKindBase = 0x81;
constexpr std::size_t kTypicalFrameBytes = 64;

using wire::Reader;
using wire::Writer;

template <typename Message>
std::vector<std::uint8_t> encode(const Message& message, std::uint8_t kindBase)
{
    // The header's place is kept at the front and filled in last.
    Writer writer(kFrameHeaderBytes, kTypicalFrameBytes);
    // JoinResult, at index 1 of ServerMessage, gets 0x81 + 1 = 0x82.
    writer(static_cast<std::uint8_t>(kindBase + message.index()));
    // The writer only reads; the field lists are shared with the reader.
    std::visit([&](const auto& alternative) { writer(const_cast<std::decay_t<decltype(alternative)>&>(alternative)); },
               message);
    std::vector<std::uint8_t> frame = writer.take();
    const std::size_t length = frame.size() - kFrameHeaderBytes;
    // Most significant byte first, with shifts of 24, 16, 8 and 0: a body of 300 bytes gives 00 00
    // 01 2C.
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i)
        frame[i] = static_cast<std::uint8_t>(length >> (8 * (kFrameHeaderBytes - 1 - i)));
    return frame;
}

template <typename Message, std::size_t Index>
std::optional<Message> decode_as(Reader& reader)
{
    std::variant_alternative_t<Index, Message> alternative;
    reader(alternative);
    // Checked once, after all the fields: a half-filled alternative is dropped here and never
    // reaches the caller.
    if (!reader.finished_cleanly())
        return std::nullopt;
    // The variant picks its alternative by type, so no type may appear in a message variant twice.
    return Message(std::move(alternative));
}

template <typename Message, std::size_t... Index>
std::optional<Message> decode(std::span<const std::uint8_t> body, std::uint8_t kindBase,
                              std::index_sequence<Index...>)
{
    using Decoder = std::optional<Message> (*)(Reader&);
    // One decoder per alternative, in index order, so a kind appended to the variant gets its
    // entry here by itself.
    static constexpr std::array<Decoder, sizeof...(Index)> kDecoders = {&decode_as<Message, Index>...};
    // The empty test must come first, as the others read body[0]. The five client kinds take 0x01
    // to 0x05: 0x06 gives 5 and is refused, and so is a server kind such as 0x81, which gives 128.
    if (body.empty() || body[0] < kindBase || body[0] - kindBase >= static_cast<int>(kDecoders.size()))
        return std::nullopt;
    Reader reader(body.subspan(1));
    return kDecoders[body[0] - kindBase](reader);
}

}  // namespace

std::vector<std::uint8_t> encode_frame(const ClientMessage& message)
{
    return encode(message, kClientKindBase);
}

std::vector<std::uint8_t> encode_frame(const ServerMessage& message)
{
    return encode(message, kServerKindBase);
}

std::optional<std::size_t> read_frame_length(std::span<const std::uint8_t, kFrameHeaderBytes> header)
{
    std::size_t length = 0;
    // 00 00 40 00 gives 16384, the longest body accepted; 00 00 40 01 is refused below.
    for (const std::uint8_t byte : header)
        length = (length << 8) | byte;
    // A body holds at least its kind byte, so a length of 0 cannot be valid.
    if (length == 0 || length > kMaxFrameBytes)
        return std::nullopt;
    return length;
}

std::optional<ClientMessage> decode_client_message(std::span<const std::uint8_t> body)
{
    return decode<ClientMessage>(body, kClientKindBase, std::make_index_sequence<std::variant_size_v<ClientMessage>>());
}

std::optional<ServerMessage> decode_server_message(std::span<const std::uint8_t> body)
{
    return decode<ServerMessage>(body, kServerKindBase, std::make_index_sequence<std::variant_size_v<ServerMessage>>());
}

}  // namespace rooms
