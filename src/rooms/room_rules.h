#pragma once

#include "rooms/protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What every room service checks and how it names things, wherever its
// rooms live.
namespace rooms {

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

int player_limit(const RoomOptions& options);
// What a lobby filter may see of a room: its listed properties only.
Properties listed_properties(const RoomOptions& options);
bool has_expected_properties(const RoomOptions& options, const Properties& expected);

}  // namespace rooms
