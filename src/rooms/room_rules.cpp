/*
 * Stateless checks and naming helpers, whose results depend on the arguments alone. The validators
 * keep control characters out of names, and the key builders rely on that when they join parts
 * with a separator no checked name can contain. The other functions turn room options, random
 * draws and error codes into limits, matches, positions and reasons.
 */
#include "rooms/room_rules.h"

#include <algorithm>

namespace rooms {

// Control bytes are refused, the key separator 0x1f among them; an empty name passes. Without the
// cast, a signed char would make UTF-8 bytes from 0x80 up negative, and they would be refused too.
bool is_valid_name(std::string_view name, std::size_t limit)
{
    return name.size() <= limit &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool are_valid_properties(const Properties& properties)
{
    return properties.size() <= kMaxPropertyCount &&
           std::all_of(properties.begin(), properties.end(),
                       [](const auto& entry) { return !entry.first.empty() && is_valid_name(entry.first, kMaxNameLength); });
}

bool are_valid_options(const RoomOptions& options)
{
    return options.maxPlayers >= 0 && options.maxPlayers <= kMaxRoomPlayers &&
           are_valid_properties(options.customProperties) && options.listedProperties.size() <= kMaxPropertyCount &&
           std::all_of(options.listedProperties.begin(), options.listedProperties.end(),
                       [](const std::string& name) { return is_valid_name(name, kMaxNameLength); }) &&
           is_valid_name(options.lobbyName, kMaxNameLength);
}

bool is_valid_request(const JoinRandomRequest& request)
{
    return request.maxPlayers >= 0 && is_valid_name(request.lobbyName, kMaxNameLength) &&
           are_valid_properties(request.expectedProperties);
}

bool is_acceptable_hello(const Hello& hello)
{
    return !hello.appId.empty() && is_valid_name(hello.appId, kMaxIdLength) &&
           is_valid_name(hello.appVersion, kMaxIdLength) && is_valid_name(hello.userName, kMaxNameLength) &&
           is_valid_name(hello.userId, kMaxNameLength);
}

std::string world_of(const Hello& hello)
{
    return hello.appId + kKeySeparator + hello.appVersion;
}

std::string lobby_key(const std::string& world, std::uint8_t lobbyType, const std::string& lobbyName)
{
    // to_string writes the lobby type as decimal digits, so type 2 becomes the character '2' and
    // not a control byte.
    return world + kKeySeparator + std::to_string(lobbyType) + kKeySeparator + lobbyName;
}

std::string room_key(const std::string& world, const std::string& roomName)
{
    return world + kKeySeparator + roomName;
}

std::string room_name_of(const std::string& roomKey)
{
    // The name follows the last separator, since a valid name contains none. A key without a
    // separator gives npos + 1, which is 0, and comes back whole.
    return roomKey.substr(roomKey.rfind(kKeySeparator) + 1);
}

int player_limit(const RoomOptions& options)
{
    return options.maxPlayers == 0 ? kMaxRoomPlayers : options.maxPlayers;
}

Properties listed_properties(const RoomOptions& options)
{
    Properties listed;
    for (const std::string& name : options.listedProperties) {
        const auto found = options.customProperties.find(name);
        if (found != options.customProperties.end())
            listed.insert(*found);
    }
    return listed;
}

bool has_expected_properties(const RoomOptions& options, const Properties& expected)
{
    return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
        const auto found = options.customProperties.find(entry.first);
        return found != options.customProperties.end() && found->second == entry.second;
    });
}

std::size_t pick_candidate(std::uint32_t draw, std::size_t count)
{
    // `count` must not be 0. A draw of 10 among 4 rooms picks index 2.
    return draw % count;
}

SearchWindow search_window(std::uint32_t draw, std::size_t count)
{
    // A count of 0 also ends here, which keeps it out of the divisions below.
    if (count <= kMaxRoomsVisited)
        return {0, count, draw};
    // One draw serves twice: with 200 rooms, 1007 starts at 7, the remainder, and leaves 5, the
    // quotient, for the pick.
    return {draw % count, kMaxRoomsVisited, static_cast<std::uint32_t>(draw / count)};
}

std::string store_refusal(int code, const std::string& roomName)
{
    switch (code) {
    case error::kNoMatchFound: return kNoRoomMatched;
    case error::kRoomExists: return "room " + roomName + " exists";
    case error::kInvalidRequest: return kBadRoomOptions;
    case error::kConnectFailed: return kFrontEndNotRegistered;
    default: return "join refused";
    }
}

}  // namespace rooms
