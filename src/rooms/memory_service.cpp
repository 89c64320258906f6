#include "rooms/memory_service.h"

#include "rooms/room_rules.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>
#include <map>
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

    std::uint64_t rooms_visited() const override { return m_nRoomsVisited; }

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
            remove_room(found);
            return;
        }
        update_index(room);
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
        Properties listed;            // what a lobby filter sees of it
        std::vector<Player> members;  // joining order; the first is the master client (the flag is not kept)
        bool indexed = false;         // in its lobby's indexes: it may take a joiner
        std::uint64_t id = 0;         // what the indexes know it by: cheaper to compare than its key
    };

    // Rooms in order, with their rank: (value, room id) pairs.
    using RoomIndex = __gnu_pbds::tree<std::pair<std::int64_t, std::uint64_t>, __gnu_pbds::null_type, std::less<>,
                                       __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update>;
    struct Lobby {
        std::size_t roomCount = 0;                     // every room, whether it takes joiners or not
        RoomIndex open;                                // the rooms that take joiners, as (0, id)
        std::map<std::string, RoomIndex> byProperty;   // the same rooms by each listed property's value
    };
    // The rooms a search looks through: ranks [first, first + count) of `index`.
    struct Offer {
        const RoomIndex* index = nullptr;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    static bool takes_joiners(const Room& room)
    {
        const RoomOptions& options = room.options;
        return options.open && options.visible && static_cast<int>(room.members.size()) < player_limit(options);
    }

    // Keeps `room`'s entries in its lobby's indexes in step with whether it takes joiners.
    void update_index(Room& room) { set_indexed(room, takes_joiners(room)); }

    void set_indexed(Room& room, bool indexed)
    {
        if (indexed == room.indexed)
            return;
        room.indexed = indexed;
        Lobby& lobby = m_Lobbies.at(room.lobbyKey);
        if (indexed) {
            lobby.open.insert({0, room.id});
            for (const auto& [name, value] : room.listed)
                lobby.byProperty[name].insert({value, room.id});
            return;
        }
        lobby.open.erase({0, room.id});
        for (const auto& [name, value] : room.listed) {
            const auto index = lobby.byProperty.find(name);
            index->second.erase({value, room.id});
            if (index->second.empty())
                lobby.byProperty.erase(index);
        }
    }

    void remove_room(std::unordered_map<std::string, Room>::iterator found)
    {
        Room& room = found->second;
        set_indexed(room, false);
        const auto lobby = m_Lobbies.find(room.lobbyKey);
        if (--lobby->second.roomCount == 0)
            m_Lobbies.erase(lobby);
        m_RoomsById.erase(room.id);
        m_Rooms.erase(found);
    }

    // The open rooms of the lobby, or, when the filter bounds a listed
    // property, the fewest rooms one of its ranges leaves.
    static Offer narrowest_offer(const Lobby& lobby, const JoinPlan& plan)
    {
        Offer offer{&lobby.open, 0, lobby.open.size()};
        if (plan.join.request.lobbyType != kLobbySql)
            return offer;
        for (const PropertyRange& range : plan.filter.ranges()) {
            const auto index = lobby.byProperty.find(range.name);
            if (index == lobby.byProperty.end() || range.low > range.high)
                return {};
            const std::size_t first = index->second.order_of_key({range.low, 0});
            const std::size_t end = index->second.order_of_key({range.high + 1, 0});
            if (end - first < offer.count)
                offer = {&index->second, first, end - first};
        }
        return offer;
    }

    bool is_match(const Room& room, const JoinPlan& plan) const
    {
        const int maxPlayers = plan.join.request.maxPlayers;
        if (maxPlayers != 0 && room.options.maxPlayers != maxPlayers)
            return false;
        if (plan.join.request.lobbyType == kLobbySql)
            return plan.filter.matches(room.listed);
        return has_expected_properties(room.options, plan.join.request.expectedProperties);
    }

    // kOk with the key of a room picked among the matching ones the search
    // looked at, or kNoMatchFound.
    int find_random_room(const JoinPlan& plan, std::string& key) const
    {
        const auto lobby = m_Lobbies.find(plan.searchLobbyKey);
        if (lobby == m_Lobbies.end())
            return error::kNoMatchFound;
        const Offer offer = narrowest_offer(lobby->second, plan);
        const SearchWindow window = search_window(plan.draw, offer.count);
        m_nRoomsVisited += window.length;
        std::vector<const std::string*> candidates;
        for (std::size_t i = 0; i < window.length; ++i) {
            const std::uint64_t id = offer.index->find_by_order(offer.first + (window.start + i) % offer.count)->second;
            const auto& [roomKey, room] = *m_RoomsById.at(id);
            if (is_match(room, plan))
                candidates.push_back(&roomKey);
        }
        if (candidates.empty())
            return error::kNoMatchFound;
        std::sort(candidates.begin(), candidates.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        key = *candidates[pick_candidate(window.pickDraw, candidates.size())];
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
        auto& entry = *m_Rooms.try_emplace(key).first;
        Room& room = entry.second;
        room.id = m_nNextId++;
        m_RoomsById[room.id] = &entry;
        room.name = name;
        room.lobbyKey = lobby_key(plan.world, plan.join.options.lobbyType, plan.join.options.lobbyName);
        room.options = plan.join.options;
        room.listed = listed_properties(room.options);
        ++m_Lobbies[room.lobbyKey].roomCount;
        return error::kOk;
    }

    void enter_room(const JoinPlan& plan, const std::string& key)
    {
        Room& room = m_Rooms.at(key);
        room.members.push_back({plan.player, plan.playerName, false});
        update_index(room);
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
    mutable std::uint64_t m_nRoomsVisited = 0;  // a count the searches keep, not part of what the rooms are
    std::uint64_t m_nNextId = 1;
    std::unordered_map<std::string, Room> m_Rooms;            // by world and room name
    // The same rooms by id; the map's elements stay where they are as it grows.
    std::unordered_map<std::uint64_t, std::pair<const std::string, Room>*> m_RoomsById;
    std::unordered_map<std::string, Lobby> m_Lobbies;        // by world, lobby type and name
};

}  // namespace

MemoryService::MemoryService(LogLine log, RandomSource random)
    : SessionService([](StoreHost& host) { return std::make_unique<MemoryStore>(host); }, std::move(log),
                     std::move(random))
{
}

}  // namespace rooms
