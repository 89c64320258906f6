#include "rooms/memory_service.h"

#include "rooms/room_rules.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rooms {
namespace {

// Rooms in this process's memory: every call answers at once.
class MemoryStore final : public RoomStore {
public:
    explicit MemoryStore(StoreHost& host) : m_Host(host) {}

    bool available() const override { return true; }

    std::optional<int> new_player(int session) override { return session; }

    void join(const JoinPlan& plan) override
    {
        const JoinKind kind = plan.join.kind;
        std::string key;
        int code = error::kNoMatchFound;
        if (kind != JoinKind::Create)
            code = find_random_room(plan, key);
        if (kind == JoinKind::Create || (kind == JoinKind::RandomOrCreate && code == error::kNoMatchFound))
            code = create_room(plan, key);
        if (code != error::kOk) {
            m_Host.join_finished({plan.player, kind, code, store_refusal(code, plan.join.roomName), {}, {}});
            return;
        }
        enter_room(plan, key);
    }

    void leave(int player, const std::string& roomKey) override
    {
        const auto found = m_Rooms.find(roomKey);
        if (found == m_Rooms.end())
            return;
        Room& room = found->second;
        std::erase_if(room.members, [&](const Player& member) { return member.number == player; });
        if (room.members.empty()) {
            const auto lobby = m_Lobbies.find(room.lobbyKey);
            lobby->second.erase(found->first);
            if (lobby->second.empty())
                m_Lobbies.erase(lobby);
            m_Rooms.erase(found);
            return;
        }
        // The earliest remaining joiner takes over as master client.
        route(player, roomKey, PlayerLeft{player, room.members.front().number});
    }

    void route(int sender, const std::string& roomKey, const ServerMessage& message) override
    {
        for (const Player& member : m_Rooms.at(roomKey).members)
            if (member.number != sender)
                m_Host.deliver(member.number, message);
    }

private:
    struct Room {
        std::string name;
        std::string lobbyKey;
        RoomOptions options;
        std::vector<Player> members;  // joining order; the first is the master client (the flag is not kept)
    };

    bool is_joinable(const Room& room, const JoinPlan& plan) const
    {
        const RoomOptions& options = room.options;
        const int maxPlayers = plan.join.request.maxPlayers;
        return options.open && options.visible && static_cast<int>(room.members.size()) < player_limit(options) &&
               (maxPlayers == 0 || options.maxPlayers == maxPlayers);
    }

    // kOk with the key of a room picked among the matching ones, or kNoMatchFound.
    int find_random_room(const JoinPlan& plan, std::string& key) const
    {
        const auto lobby = m_Lobbies.find(plan.searchLobbyKey);
        if (lobby == m_Lobbies.end())
            return error::kNoMatchFound;
        const bool sqlLobby = plan.join.request.lobbyType == kLobbySql;
        std::vector<const std::string*> candidates;
        for (const std::string& roomKey : lobby->second) {
            const Room& room = m_Rooms.at(roomKey);
            // Most rooms of a busy lobby are full games: only the open ones are worth a filter.
            if (!is_joinable(room, plan))
                continue;
            const bool matching = sqlLobby ? plan.filter.matches(listed_properties(room.options))
                                           : has_expected_properties(room.options, plan.join.request.expectedProperties);
            if (matching)
                candidates.push_back(&roomKey);
        }
        if (candidates.empty())
            return error::kNoMatchFound;
        key = *candidates[pick_candidate(plan.draw, candidates.size())];
        return error::kOk;
    }

    int create_room(const JoinPlan& plan, std::string& key)
    {
        if (!plan.createValid)
            return error::kInvalidRequest;
        const std::string& asked = plan.join.roomName;
        std::string name = asked;
        while (name.empty() || m_Rooms.contains(room_key(plan.world, name))) {
            if (!asked.empty())
                return error::kRoomExists;
            name = "room-" + std::to_string(m_nNextRoom++);
        }
        key = room_key(plan.world, name);
        Room& room = m_Rooms[key];
        room.name = name;
        room.lobbyKey = lobby_key(plan.world, plan.join.options.lobbyType, plan.join.options.lobbyName);
        room.options = plan.join.options;
        m_Lobbies[room.lobbyKey].insert(key);
        return error::kOk;
    }

    void enter_room(const JoinPlan& plan, const std::string& key)
    {
        Room& room = m_Rooms.at(key);
        room.members.push_back({plan.player, plan.playerName, false});
        JoinOutcome outcome{plan.player, plan.join.kind, error::kOk, {}, key, {}};
        outcome.room.name = room.name;
        outcome.room.maxPlayers = room.options.maxPlayers;
        outcome.room.properties = room.options.customProperties;
        outcome.room.masterNumber = room.members.front().number;
        for (const Player& member : room.members)
            outcome.room.players.push_back({member.number, member.name, member.number == outcome.room.masterNumber});
        m_Host.join_finished(outcome);
        route(plan.player, key, PlayerJoined{outcome.room.players.back()});
    }

    StoreHost& m_Host;
    std::uint64_t m_nNextRoom = 1;
    std::unordered_map<std::string, Room> m_Rooms;            // by world and room name
    std::map<std::string, std::set<std::string>> m_Lobbies;   // room keys by world, lobby type and name
};

}  // namespace

MemoryService::MemoryService(LogLine log, RandomSource random)
    : SessionService([](StoreHost& host) { return std::make_unique<MemoryStore>(host); }, std::move(log),
                     std::move(random))
{
}

}  // namespace rooms
