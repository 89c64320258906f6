#pragma once

#include "rooms/protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What every room service checks and how it names things, wherever its
// rooms live.
namespace rooms {

// Separates the parts of a key; names may not contain it.
inline constexpr char kKeySeparator = '\x1f';

// Why a join is refused, as the player is told.
inline constexpr const char* kAlreadyInRoom = "already in a room";
inline constexpr const char* kFilterNeedsSqlLobby = "filters need an SQL lobby";
inline constexpr const char* kBadJoinRequest = "bad join request";
inline constexpr const char* kBadRoomOptions = "bad room options";
inline constexpr const char* kNoRoomMatched = "no room matched";
inline constexpr const char* kStorageDown = "room storage unavailable";
inline constexpr const char* kFrontEndNotRegistered = "front end not registered";

bool is_valid_name(std::string_view name, std::size_t limit);
bool are_valid_properties(const Properties& properties);
bool are_valid_options(const RoomOptions& options);
bool is_valid_request(const JoinRandomRequest& request);
bool is_acceptable_hello(const Hello& hello);

// Players of one application identifier and version live in one world;
// lobbies and rooms are named within it.
std::string world_of(const Hello& hello);
std::string lobby_key(const std::string& world, std::uint8_t lobbyType, const std::string& lobbyName);
std::string room_key(const std::string& world, const std::string& roomName);
std::string room_name_of(const std::string& roomKey);

int player_limit(const RoomOptions& options);
// What a lobby filter may see of a room: its listed properties only.
Properties listed_properties(const RoomOptions& options);
bool has_expected_properties(const RoomOptions& options, const Properties& expected);

// Which of `count` matching rooms, sorted by key, a random join takes.
std::size_t pick_candidate(std::uint32_t draw, std::size_t count);

// A search costs the same in a lobby of ten rooms and of a hundred
// thousand: it looks at no more than kMaxRoomsVisited of the rooms an index
// offers (the open rooms of the lobby, or those whose value of one listed
// property lies in a range of the filter).
inline constexpr std::size_t kMaxRoomsVisited = 64;

// Which of `count` offered rooms, in index order, a search looks at: every
// one when there are few, else kMaxRoomsVisited in a row from a drawn
// start, wrapping round; `pickDraw` then picks among those that match.
struct SearchWindow {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint32_t pickDraw = 0;
};
SearchWindow search_window(std::uint32_t draw, std::size_t count);
// What a store says when it refuses a join with `code`; `roomName` is the
// name the join asked for.
std::string store_refusal(int code, const std::string& roomName);

}  // namespace rooms
