#pragma once

#include "rooms/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// The messages between a client and the service, and their binary frames.
//
// A frame is a 4-byte big-endian body length, then the body: one kind byte
// and the fields of that kind. Integers are big-endian; a string or byte
// string is a 16-bit length and its bytes; properties are a 16-bit count of
// (string, 32-bit signed) pairs.
namespace rooms {

// Longest body either side accepts; a longer length closes the link before
// any of the body is read.
inline constexpr std::size_t kMaxFrameBytes = 16 * 1024;
inline constexpr std::size_t kFrameHeaderBytes = 4;

// Bounds on what one request may carry; the service refuses more.
inline constexpr std::size_t kMaxNameLength = 64;  // user, room, lobby and property names
inline constexpr std::size_t kMaxIdLength = 64;    // application identifier and version
inline constexpr std::size_t kMaxPropertyCount = 32;
inline constexpr int kMaxRoomPlayers = 64;         // also the limit of a room with "no limit"
inline constexpr std::size_t kMaxEventBytes = 8 * 1024;

enum class JoinKind : std::uint8_t { Random = 0, Create = 1, RandomOrCreate = 2 };

// Client to service
struct Hello {
    std::string appId;
    std::string appVersion;
    std::string userId;
    std::string userName;
};
struct Join {
    JoinKind kind = JoinKind::Random;
    JoinRandomRequest request;  // Random and RandomOrCreate
    std::string roomName;       // Create and RandomOrCreate
    RoomOptions options;        // Create and RandomOrCreate
};
struct Leave {};
struct RaiseEvent {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> content;
};
struct Ping {};
// The kind byte on the wire is 0x01 plus the alternative's index: this order
// is the protocol, shared with every deployed game and front end. Only
// append new kinds at the end; never reorder or remove one.
using ClientMessage = std::variant<Hello, Join, Leave, RaiseEvent, Ping>;

// Service to client
struct Welcome {
    int errorCode = error::kOk;
    int playerNumber = 0;       // the identity the service gave this link
    std::string message;
};
struct JoinResult {
    JoinKind kind = JoinKind::Random;
    int errorCode = error::kOk;
    std::string message;
    RoomState room;             // empty unless errorCode is kOk
};
struct PlayerJoined {
    Player player;
};
struct PlayerLeft {
    int playerNumber = 0;
    int masterNumber = 0;       // the master client after the leave
};
struct LeaveResult {
    int errorCode = error::kOk;
    std::string message;
};
struct Event {
    int senderNumber = 0;
    std::uint8_t code = 0;
    std::vector<std::uint8_t> content;
};
struct ErrorReply {
    int errorCode = error::kOk;
    std::string message;
};
struct Pong {};
// The kind byte is 0x81 plus the alternative's index; as for ClientMessage,
// the order is the protocol and only appends are allowed.
using ServerMessage = std::variant<Welcome, JoinResult, PlayerJoined, PlayerLeft, LeaveResult, Event, ErrorReply, Pong>;

// A whole frame, header included. Fields too long for the format are cut to
// fit (callers bound what they send).
std::vector<std::uint8_t> encode_frame(const ClientMessage& message);
std::vector<std::uint8_t> encode_frame(const ServerMessage& message);

// The body length a frame header announces, or nullopt when it exceeds
// kMaxFrameBytes or is 0.
std::optional<std::size_t> read_frame_length(std::span<const std::uint8_t, kFrameHeaderBytes> header);

// A frame body, or nullopt when its kind is unknown, a field runs past the
// end, or bytes are left over.
std::optional<ClientMessage> decode_client_message(std::span<const std::uint8_t> body);
std::optional<ServerMessage> decode_server_message(std::span<const std::uint8_t> body);

}  // namespace rooms
