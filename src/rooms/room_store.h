#pragma once

#include "rooms/filter.h"
#include "rooms/log_line.h"
#include "rooms/protocol.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// Where rooms live, under the session layer: the session layer checks what
// players ask for and tells them the outcome; a store keeps lobbies, rooms
// and who is in them, and hands room traffic to their members.
namespace rooms {

// A join the session layer has checked, ready for a store.
struct JoinPlan {
    int player = 0;
    std::string playerName;
    std::string world;
    Join join;
    // The search, for Random and RandomOrCreate: the lobby's key, its
    // filter parsed, and the draw that picks among the matching rooms.
    std::string searchLobbyKey;
    Filter filter;
    std::uint32_t draw = 0;
    // Whether join.roomName and join.options may make a room.
    bool createValid = false;
};

// A store's answer to a join: kOk with the room entered, or an error code
// with its reason.
struct JoinOutcome {
    int player = 0;
    JoinKind kind = JoinKind::Random;
    int errorCode = error::kOk;
    std::string reason;
    std::string roomKey;
    RoomState room;  // the player entered last
};

// What a store may ask of the session layer above it.
class StoreHost {
public:
    virtual ~StoreHost() = default;
    // The service lock. It is held for every call on a store; a store's own
    // threads take it before they touch their state or call the host.
    virtual std::mutex& service_mutex() = 0;
    // Hands `message` to `player` if it is connected here.
    virtual void deliver(int player, const ServerMessage& message) = 0;
    // The answer to RoomStore::join. False when the player has gone since:
    // the store takes it out of the room again.
    virtual bool join_finished(const JoinOutcome& outcome) = 0;
    virtual void log(LogLevel level, std::string_view event, std::initializer_list<LogField> fields) = 0;
    // A round trip to where the rooms live took `took`; from any thread,
    // without the service lock.
    virtual void store_round_trip(std::chrono::steady_clock::duration took) = 0;
};

// Called with the service lock held; never calls back into the host but
// through StoreHost.
class RoomStore {
public:
    virtual ~RoomStore() = default;

    // True while joins are taken.
    virtual bool available() const = 0;
    // The number a newly identified player is known by, unique among every
    // front end of the store; nullopt when none can be given now.
    virtual std::optional<int> new_player(int session) = 0;
    // Takes a matching room or makes one, as `plan` says, in one atomic
    // step; answers through StoreHost::join_finished, at once or later.
    virtual void join(const JoinPlan& plan) = 0;
    // `player` leaves the room of `roomKey`; the others there hear of it.
    virtual void leave(int player, const std::string& roomKey) = 0;
    // Rooms the searches of this store have looked at so far: what joins cost.
    virtual std::uint64_t rooms_visited() const = 0;
    // Hands `message` from `sender` to every other player of the room.
    virtual void route(int sender, const std::string& roomKey, const ServerMessage& message) = 0;
};

}  // namespace rooms
