#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Values shared by the room client, the service and their transports.
namespace rooms {

// The port tidemark-rooms listens on unless told otherwise.
inline constexpr std::uint16_t kDefaultPort = 7457;

// Integer room properties by name, e.g. {"C0", 15}.
using Properties = std::map<std::string, std::int32_t>;

// A lobby of type kLobbySql answers SQL-like filters over the listed
// properties of its rooms; the default lobby matches expected properties
// exactly instead.
inline constexpr std::uint8_t kLobbyDefault = 0;
inline constexpr std::uint8_t kLobbySql = 2;

// Result codes of the join, create and leave replies and of the error
// callbacks; 0 is success.
namespace error {
inline constexpr int kOk = 0;
inline constexpr int kNoMatchFound = 1;       // no open room matched a random join
inline constexpr int kRoomFull = 2;
inline constexpr int kRoomExists = 3;         // a create named a room that exists
inline constexpr int kMalformedFilter = 4;    // the filter does not parse
inline constexpr int kInvalidRequest = 5;     // bad arguments, or not allowed in this state
inline constexpr int kNotInRoom = 6;
inline constexpr int kConnectFailed = 7;      // the service could not be reached
inline constexpr int kRejected = 8;           // the service refused the application or user
inline constexpr int kConnectionLost = 9;     // the link broke or timed out
inline constexpr int kProtocolViolation = 10; // a frame the other side cannot accept
}  // namespace error

// How a room is made by opCreateRoom and opJoinRandomOrCreateRoom.
struct RoomOptions {
    bool visible = true;               // found by random joins
    bool open = true;                  // accepts joiners
    int maxPlayers = 0;                // 0: no limit
    Properties customProperties;
    std::vector<std::string> listedProperties;  // what lobby filters may test
    std::string lobbyName;             // empty: the default lobby
    std::uint8_t lobbyType = kLobbyDefault;

    RoomOptions& setMaxPlayers(int players)
    {
        maxPlayers = players;
        return *this;
    }
};

// What a random join asks for. In an SQL lobby only `sqlFilter` selects; in
// the default lobby only `expectedProperties` (each must be equal) does.
// `maxPlayers` above 0 asks for rooms of exactly that limit.
struct JoinRandomRequest {
    Properties expectedProperties;
    int maxPlayers = 0;
    std::string lobbyName;
    std::uint8_t lobbyType = kLobbyDefault;
    std::string sqlFilter;             // e.g. "C0 >= 3 AND C0 <= 9"
};

// A member of a room. Numbers are given by the service, one per connection,
// and never reused while it runs.
struct Player {
    int number = 0;
    std::string name;
    bool isMasterClient = false;

    bool getIsMasterClient() const { return isMasterClient; }
};

// The room the local player is in, as last reported by the service.
struct RoomState {
    std::string name;
    int maxPlayers = 0;
    Properties properties;
    std::vector<Player> players;       // in the order they joined
    int masterNumber = 0;
};

// Keeping a quiet link alive: a side that hears nothing for `timeout` drops
// the link; a client sends a ping after `interval` of silence.
struct Heartbeat {
    std::chrono::milliseconds interval{2'000};
    std::chrono::milliseconds timeout{10'000};
};

}  // namespace rooms
