#pragma once

#include "rooms/room_store.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct redisReply;

// The Redis commands of a front end and what their replies mean. Every
// reply is read as outside input: anything but the expected shape reads as
// no answer. Pure functions, safe from any thread.
namespace rooms::redis_calls {

// A member of a room as Redis records it.
struct Member {
    int number = 0;
    std::string frontEnd;
    std::string name;
};

// What the join script did: errorCode kOk with the room entered (the joiner
// its last member), or the code of a refusal.
struct JoinReply {
    int errorCode = error::kOk;
    std::string roomKey;
    std::string roomName;
    int maxPlayers = 0;
    Properties properties;
    std::vector<Member> members;
    std::vector<std::string> droppedRooms;  // keys of damaged records the script threw away
    int roomsVisited = 0;                   // how many rooms its search looked at
};

// Who is still in a room after a leave; no members when it is gone.
struct LeaveReply {
    std::vector<Member> members;
    int master = 0;
    std::vector<std::string> droppedRooms;
};

// A player of a dead front end taken out of its room.
struct Burial {
    std::string roomKey;
    int player = 0;
    LeaveReply leave;
};

// What the reap script did: the leaves that left someone in a room, and the
// damaged records it threw away on the way.
struct ReapReply {
    std::vector<Burial> burials;
    std::vector<std::string> droppedRooms;
};

using Command = std::vector<std::string>;

// The pub/sub channel a front end's players' parcels go to.
std::string inbox_channel(const std::string& frontEnd);

Command join_command(const JoinPlan& plan, const std::string& frontEnd);
Command leave_command(const std::string& roomKey, int player);
Command enrol_command(const std::string& frontEnd, std::chrono::milliseconds liveness, long long highestPlayer);
Command refresh_command(const std::string& frontEnd, std::chrono::milliseconds liveness);
Command reap_command(const std::string& frontEnd);
Command farewell_command(const std::string& frontEnd);
// Player numbers come in blocks, unique across front ends.
Command player_block_command(long long block);
// Which players of this front end Redis counts in which room.
Command placements_command(const std::string& frontEnd);
// A room's record as the scripts store it.
Command room_record_command(const std::string& roomKey);

// What Redis does when its memory is full.
Command memory_info_command();

std::optional<JoinReply> read_join(const redisReply* reply);
std::optional<LeaveReply> read_leave(const redisReply* reply);
std::optional<ReapReply> read_reap(const redisReply* reply);
// True while the front end is registered.
bool read_refresh(const redisReply* reply);
// The last number of a block taken, or nullopt.
std::optional<long long> read_player_block(const redisReply* reply);
// (player, room key) pairs.
std::optional<std::vector<std::pair<int, std::string>>> read_placements(const redisReply* reply);
// Who a room's record counts, in joining order; nullopt when there is no
// record or its members do not read.
std::optional<std::vector<Member>> read_room_members(const redisReply* reply);
// Why this Redis may not hold rooms, from memory_info_command's reply;
// empty when it may. An evicting Redis would drop rooms and the registry of
// front ends when its memory fills, and every front end would take the
// others for dead.
std::string eviction_refusal(const redisReply* reply);

}  // namespace rooms::redis_calls
