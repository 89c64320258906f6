/*
 * Keeps sessions, rooms and lobbies in three maps and answers each client message by delivering
 * replies and notices to session outlets. A session is opened, must be accepted by a Hello, and
 * may then join, leave and raise events until it is closed. Public calls take m_Mutex and the
 * private handlers run under it, so a search, a creation and the entry that follows are one step
 * to other threads. Outlets and the log are called with that lock held, so neither may call back
 * into the service from the same call.
 */
#include "rooms/memory_service.h"

#include "rooms/filter.h"
#include "rooms/room_rules.h"

#include <algorithm>
#include <utility>

namespace rooms {
namespace {

// Keeps the join kind in a refusal, so the client can tell which join call it answers; refuse()
// fills in the code and text.
JoinResult failed_join(JoinKind kind)
{
    JoinResult result;
    result.kind = kind;
    return result;
}

}  // namespace

MemoryService::MemoryService(LogLine log, std::uint32_t seed) : m_Log(std::move(log)), m_Random(seed) {}

int MemoryService::open_session(Outlet& outlet)
{
    const std::lock_guard lock(m_Mutex);
    // This number also serves as the player number: Welcome carries it and the rooms list it.
    const int number = m_nNextSession++;
    m_Sessions[number].outlet = &outlet;
    return number;
}

// False means an unknown session, a request before Hello, or a second or refused Hello. The
// session stays in the map even then, until close_session() removes it; a refused join or event
// still returns true.
bool MemoryService::receive(int number, const ClientMessage& message)
{
    const std::lock_guard lock(m_Mutex);
    const auto found = m_Sessions.find(number);
    if (found == m_Sessions.end())
        return false;
    Session& session = found->second;
    if (const auto* hello = std::get_if<Hello>(&message))
        return on_hello(number, session, *hello);
    if (!session.identified) {
        log("error " + std::to_string(number) + " request before hello");
        return false;
    }
    if (const auto* join = std::get_if<Join>(&message))
        on_join(number, session, *join);
    else if (std::holds_alternative<Leave>(message))
        on_leave(number, session);
    else if (const auto* event = std::get_if<RaiseEvent>(&message))
        on_event(number, session, *event);
    else
        session.outlet->deliver(Pong{});
    return true;
}

void MemoryService::close_session(int number, std::string_view reason)
{
    const std::lock_guard lock(m_Mutex);
    const auto found = m_Sessions.find(number);
    if (found == m_Sessions.end())
        return;
    // Leaving comes before the erase: a number left in a room's player list without a session
    // would make the m_Sessions.at() calls throw. An unknown number has already returned, so
    // closing twice does nothing.
    if (!found->second.roomKey.empty())
        leave_room(number, found->second);
    log("disconnect " + std::to_string(number) + " " + std::string(reason));
    m_Sessions.erase(found);
}

std::size_t MemoryService::session_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Sessions.size();
}

std::size_t MemoryService::room_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Rooms.size();
}

bool MemoryService::on_hello(int number, Session& session, const Hello& hello)
{
    if (session.identified) {
        log("error " + std::to_string(number) + " second hello");
        return false;
    }
    if (!is_acceptable_hello(hello)) {
        log("error " + std::to_string(number) + " refused hello");
        session.outlet->deliver(Welcome{error::kRejected, 0, "application or user not acceptable"});
        return false;
    }
    session.identified = true;
    session.world = world_of(hello);
    session.name = hello.userName;
    session.outlet->deliver(Welcome{error::kOk, number, {}});
    log("connect " + std::to_string(number) + " " + hello.userName + " " + hello.appId + " " + hello.appVersion);
    return true;
}

void MemoryService::on_join(int number, Session& session, const Join& join)
{
    // Built before the outcome is known because each refusal below answers with the same kind.
    JoinResult refusal = failed_join(join.kind);
    if (!session.roomKey.empty()) {
        refuse(number, session, refusal, error::kInvalidRequest, "already in a room");
        return;
    }
    std::string roomKey;
    std::string reason;
    int code = error::kNoMatchFound;
    if (join.kind != JoinKind::Create)
        code = find_random_room(session, join.request, roomKey, reason);
    // RandomOrCreate falls through to creation only when nothing matched. A malformed filter or
    // bad request keeps its own error and makes no room.
    if (join.kind == JoinKind::Create || (join.kind == JoinKind::RandomOrCreate && code == error::kNoMatchFound))
        code = create_room(session, join.roomName, join.options, roomKey, reason);
    if (code != error::kOk) {
        refuse(number, session, refusal, code, reason);
        return;
    }
    enter_room(number, session, roomKey, join.kind);
}

int MemoryService::find_random_room(const Session& session, const JoinRandomRequest& request, std::string& roomKey,
                              std::string& reason)
{
    const bool sqlLobby = request.lobbyType == kLobbySql;
    if (!sqlLobby && !request.sqlFilter.empty()) {
        reason = "filters need an SQL lobby";
        return error::kInvalidRequest;
    }
    if (!is_valid_request(request)) {
        reason = "bad join request";
        return error::kInvalidRequest;
    }
    FilterParseResult parsed = parse_filter(request.sqlFilter);
    if (!parsed.error.empty()) {
        reason = parsed.error;
        return error::kMalformedFilter;
    }
    // A lobby exists only while it has a room, so a missing lobby is the ordinary "no match" case.
    const auto lobby = m_Lobbies.find(lobby_key(session.world, request.lobbyType, request.lobbyName));
    if (lobby == m_Lobbies.end()) {
        reason = "no room matched";
        return error::kNoMatchFound;
    }
    // Points at keys inside the lobby's set, which stays unchanged until the chosen one is copied
    // out.
    std::vector<const std::string*> candidates;
    for (const std::string& key : lobby->second) {
        // at() relies on each lobby key having a room: create_room() adds both and leave_room()
        // removes both.
        const RoomOptions& options = m_Rooms.at(key).options;
        // A requested maxPlayers of 0 accepts any room size, while 4 accepts only rooms created
        // with exactly 4, not those created with 0.
        const bool joinable = options.open && options.visible &&
                              static_cast<int>(m_Rooms.at(key).players.size()) < player_limit(options) &&
                              (request.maxPlayers == 0 || options.maxPlayers == request.maxPlayers);
        // Most rooms of a busy lobby are full games: only the open ones are worth a filter.
        if (!joinable)
            continue;
        const bool matching = sqlLobby ? parsed.filter.matches(listed_properties(options))
                                       : has_expected_properties(options, request.expectedProperties);
        if (matching)
            candidates.push_back(&key);
    }
    if (candidates.empty()) {
        reason = "no room matched";
        return error::kNoMatchFound;
    }
    // The distribution includes both ends, so three candidates give an index from 0 to 2. The
    // empty case must return first, or size() - 1 would wrap around.
    roomKey = *candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(m_Random)];
    return error::kOk;
}

int MemoryService::create_room(const Session& session, const std::string& roomName, const RoomOptions& options,
                         std::string& roomKey, std::string& reason)
{
    if (!are_valid_options(options) || !is_valid_name(roomName, kMaxNameLength)) {
        reason = "bad room options";
        return error::kInvalidRequest;
    }
    std::string name = roomName;
    // A taken name given by the caller fails at once. With an empty name the loop draws numbers
    // until one is free: if somebody already named a room "room-1" in this world, the next draw
    // gives "room-2". The counter is shared by all worlds.
    while (name.empty() || m_Rooms.contains(room_key(session.world, name))) {
        if (!roomName.empty()) {
            reason = "room " + roomName + " exists";
            return error::kRoomExists;
        }
        name = "room-" + std::to_string(m_nNextRoom++);
    }
    roomKey = room_key(session.world, name);
    // The loop proved the key free, so this inserts a new room. It has no players until
    // enter_room() adds its creator under the same lock.
    Room& room = m_Rooms[roomKey];
    room.name = name;
    room.lobbyKey = lobby_key(session.world, options.lobbyType, options.lobbyName);
    room.options = options;
    m_Lobbies[room.lobbyKey].insert(roomKey);
    return error::kOk;
}

void MemoryService::enter_room(int number, Session& session, const std::string& roomKey, JoinKind kind)
{
    Room& room = m_Rooms.at(roomKey);
    // Joining at the back keeps the order that decides the master client, and must precede the
    // snapshot below so that it includes the joiner. If 9 enters a room of 3 and 7, it receives 3,
    // 7, 9 with master 3, and then 3 and 7 are told about 9.
    room.players.push_back(number);
    session.roomKey = roomKey;

    JoinResult result;
    result.kind = kind;
    result.room.name = room.name;
    result.room.maxPlayers = room.options.maxPlayers;
    result.room.properties = room.options.customProperties;
    result.room.masterNumber = room.players.front();
    for (const int member : room.players)
        result.room.players.push_back({member, m_Sessions.at(member).name, member == room.players.front()});
    session.outlet->deliver(result);

    // The last entry of the snapshot is the joiner, which was just added at the back.
    const PlayerJoined notice{result.room.players.back()};
    for (const int member : room.players)
        if (member != number)
            m_Sessions.at(member).outlet->deliver(notice);
    log("join " + std::to_string(number) + " " + room.name);
}

void MemoryService::on_leave(int number, Session& session)
{
    if (session.roomKey.empty()) {
        session.outlet->deliver(LeaveResult{error::kNotInRoom, "not in a room"});
        return;
    }
    leave_room(number, session);
    // Sent after the removal, so the session can already join again when its client reads the
    // answer.
    session.outlet->deliver(LeaveResult{});
}

// Shared by a requested leave and a closed session, so it sends nothing to the leaver itself.
void MemoryService::leave_room(int number, Session& session)
{
    // The lookup needs the key that the next line clears.
    const auto found = m_Rooms.find(session.roomKey);
    session.roomKey.clear();
    if (found == m_Rooms.end())
        return;
    Room& room = found->second;
    // Removing the player first keeps it out of the notices and makes front() the master after the
    // leave: from 3, 7, 9, losing 3 reports master 7, while losing 7 reports 3 again.
    std::erase(room.players, number);
    log("leave " + std::to_string(number) + " " + room.name);
    if (room.players.empty()) {
        const auto lobby = m_Lobbies.find(room.lobbyKey);
        // The lobby entry goes before the room, because found->first and room.lobbyKey live inside
        // the room's map entry.
        lobby->second.erase(found->first);
        if (lobby->second.empty())
            m_Lobbies.erase(lobby);
        m_Rooms.erase(found);
        return;
    }
    // The earliest remaining joiner takes over as master client.
    const PlayerLeft notice{number, room.players.front()};
    for (const int member : room.players)
        m_Sessions.at(member).outlet->deliver(notice);
}

void MemoryService::on_event(int number, Session& session, const RaiseEvent& event)
{
    if (session.roomKey.empty()) {
        refuse(number, session, ErrorReply{}, error::kNotInRoom, "event outside a room");
        return;
    }
    // Content of exactly kMaxEventBytes passes; one byte more is refused.
    if (event.content.size() > kMaxEventBytes) {
        refuse(number, session, ErrorReply{}, error::kInvalidRequest, "event too long");
        return;
    }
    // The sender gets neither a copy nor a confirmation. Delivery under the lock keeps events in
    // the order the service received them.
    const Event delivery{number, event.code, event.content};
    for (const int member : m_Rooms.at(session.roomKey).players)
        if (member != number)
            m_Sessions.at(member).outlet->deliver(delivery);
}

void MemoryService::refuse(int number, Session& session, const ServerMessage& reply, int errorCode, const std::string& reason)
{
    ServerMessage answer = reply;
    std::visit(
        [&](auto& message) {
            // The test is made at compile time for each alternative, since some replies, such as
            // Pong, lack these fields; those would be sent unchanged.
            if constexpr (requires { message.errorCode; message.message; }) {
                message.errorCode = errorCode;
                message.message = reason;
            }
        },
        answer);
    session.outlet->deliver(answer);
    log("error " + std::to_string(number) + " " + std::to_string(errorCode) + " " + reason);
}

void MemoryService::log(const std::string& line) const
{
    if (m_Log)
        m_Log(line);
}

}  // namespace rooms
