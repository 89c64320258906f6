/*
 * Keeps sessions, rooms and lobbies in memory and answers client messages through each session's
 * Outlet. The public methods take one mutex that guards all three maps; the private ones count on
 * it being held. A session is opened, has to say hello, and can then be in one room at a time;
 * searching and creating both end in enter_room. Sessions, rooms and lobbies refer to each other
 * by number and key, so leave_room must undo those links together, and close_session calls it
 * before the session goes.
 */
#include "rooms/service.h"

#include "rooms/filter.h"

#include <algorithm>
#include <utility>

namespace rooms {
namespace {

// Separates the parts of a key; names may not contain it.
constexpr char kKeySeparator = '\x1f';

// Rooms can be created with an empty name, so emptiness is accepted here and refused by the
// callers that need text.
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

// The type is part of the key, so lobbies of the same name but different type stay apart.
std::string lobby_key(const std::string& world, std::uint8_t lobbyType, const std::string& lobbyName)
{
    return world + kKeySeparator + std::to_string(lobbyType) + kKeySeparator + lobbyName;
}

std::string room_key(const std::string& world, const std::string& roomName)
{
    return world + kKeySeparator + roomName;
}

int player_limit(const RoomOptions& options)
{
    return options.maxPlayers == 0 ? kMaxRoomPlayers : options.maxPlayers;
}

// What a lobby filter may see of a room: its listed properties only.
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

// Extra properties of the room do not matter; an expected one that is missing or differs rules it
// out.
bool has_expected_properties(const RoomOptions& options, const Properties& expected)
{
    return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
        const auto found = options.customProperties.find(entry.first);
        return found != options.customProperties.end() && found->second == entry.second;
    });
}

// Carries the kind back to the client, so that a refusal can be told to belong to its join; refuse
// fills in the code and reason.
JoinResult failed_join(JoinKind kind)
{
    JoinResult result;
    result.kind = kind;
    return result;
}

}  // namespace

// The seed drives the choice among matching rooms, so a fixed seed makes that choice repeatable
// for the same calls.
Service::Service(LogLine log, std::uint32_t seed) : m_Log(std::move(log)), m_Random(seed) {}

// The outlet is kept as a plain pointer, not owned, and has to stay alive until close_session has
// returned for this number.
int Service::open_session(Outlet& outlet)
{
    const std::lock_guard lock(m_Mutex);
    const int number = m_nNextSession++;
    m_Sessions[number].outlet = &outlet;
    return number;
}

// Returns false for an unknown session, a request before hello, or a failed hello; the session
// stays in the map until close_session. A refused join or event still returns true, as the session
// can go on. The lock is held during delivery, so a slow outlet holds up the other sessions.
bool Service::receive(int number, const ClientMessage& message)
{
    const std::lock_guard lock(m_Mutex);
    const auto found = m_Sessions.find(number);
    if (found == m_Sessions.end())
        return false;
    Session& session = found->second;
    // Hello is handled ahead of the identified test, since it is the message that sets it.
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

void Service::close_session(int number, std::string_view reason)
{
    const std::lock_guard lock(m_Mutex);
    const auto found = m_Sessions.find(number);
    if (found == m_Sessions.end())
        return;
    // Has to come before the erase: leave_room needs the session's room key, and a number left in
    // a room would make later m_Sessions.at calls throw.
    if (!found->second.roomKey.empty())
        leave_room(number, found->second);
    log("disconnect " + std::to_string(number) + " " + std::string(reason));
    m_Sessions.erase(found);
}

std::size_t Service::session_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Sessions.size();
}

std::size_t Service::room_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Rooms.size();
}

bool Service::on_hello(int number, Session& session, const Hello& hello)
{
    if (session.identified) {
        log("error " + std::to_string(number) + " second hello");
        return false;
    }
    const bool acceptable = !hello.appId.empty() && is_valid_name(hello.appId, kMaxIdLength) &&
                            is_valid_name(hello.appVersion, kMaxIdLength) &&
                            is_valid_name(hello.userName, kMaxNameLength) && is_valid_name(hello.userId, kMaxNameLength);
    if (!acceptable) {
        log("error " + std::to_string(number) + " refused hello");
        session.outlet->deliver(Welcome{error::kRejected, 0, "application or user not acceptable"});
        return false;
    }
    // The session changes only after every check has passed, so a refused hello leaves it
    // unidentified.
    session.identified = true;
    session.world = hello.appId + kKeySeparator + hello.appVersion;
    session.name = hello.userName;
    session.outlet->deliver(Welcome{error::kOk, number, {}});
    log("connect " + std::to_string(number) + " " + hello.userName + " " + hello.appId + " " + hello.appVersion);
    return true;
}

// A session has to leave its room before joining another, as it holds a single room key.
void Service::on_join(int number, Session& session, const Join& join)
{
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
    // Only kNoMatchFound falls through to creation, so RandomOrCreate with a malformed filter is
    // refused rather than given a new room. A reason left over from the search is ignored once the
    // code is kOk.
    if (join.kind == JoinKind::Create || (join.kind == JoinKind::RandomOrCreate && code == error::kNoMatchFound))
        code = create_room(session, join.roomName, join.options, roomKey, reason);
    if (code != error::kOk) {
        refuse(number, session, refusal, code, reason);
        return;
    }
    enter_room(number, session, roomKey, join.kind);
}

// Writes roomKey only on success and reason only on failure.
int Service::find_random_room(const Session& session, const JoinRandomRequest& request, std::string& roomKey,
                              std::string& reason)
{
    const bool sqlLobby = request.lobbyType == kLobbySql;
    if (!sqlLobby && !request.sqlFilter.empty()) {
        reason = "filters need an SQL lobby";
        return error::kInvalidRequest;
    }
    if (request.maxPlayers < 0 || !is_valid_name(request.lobbyName, kMaxNameLength) ||
        !are_valid_properties(request.expectedProperties)) {
        reason = "bad join request";
        return error::kInvalidRequest;
    }
    // Outside an SQL lobby the filter is known to be empty here, and its parse result is not used
    // for matching.
    FilterParseResult parsed = parse_filter(request.sqlFilter);
    if (!parsed.error.empty()) {
        reason = parsed.error;
        return error::kMalformedFilter;
    }
    const auto lobby = m_Lobbies.find(lobby_key(session.world, request.lobbyType, request.lobbyName));
    if (lobby == m_Lobbies.end()) {
        reason = "no room matched";
        return error::kNoMatchFound;
    }
    std::vector<const std::string*> candidates;
    for (const std::string& key : lobby->second) {
        // at() relies on every key in a lobby having a room; create_room and leave_room keep the
        // two maps in step.
        const RoomOptions& options = m_Rooms.at(key).options;
        // Seats are counted against player_limit, but the requested size is compared with the
        // value the creator gave: a request for 4 finds rooms made with 4, never one made with 0,
        // even though that has seats.
        const bool joinable = options.open && options.visible &&
                              static_cast<int>(m_Rooms.at(key).players.size()) < player_limit(options) &&
                              (request.maxPlayers == 0 || options.maxPlayers == request.maxPlayers);
        const bool matching = sqlLobby ? parsed.filter.matches(listed_properties(options))
                                       : has_expected_properties(options, request.expectedProperties);
        if (joinable && matching)
            candidates.push_back(&key);
    }
    if (candidates.empty()) {
        reason = "no room matched";
        return error::kNoMatchFound;
    }
    // The distribution includes both ends, hence size minus 1; the empty case has returned above,
    // where the subtraction would wrap. The key is copied, as the candidates point into the
    // lobby's set.
    roomKey = *candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(m_Random)];
    return error::kOk;
}

int Service::create_room(const Session& session, const std::string& roomName, const RoomOptions& options,
                         std::string& roomKey, std::string& reason)
{
    if (!are_valid_options(options) || !is_valid_name(roomName, kMaxNameLength)) {
        reason = "bad room options";
        return error::kInvalidRequest;
    }
    std::string name = roomName;
    // A requested name gets one try and fails if taken. An empty one draws numbers until a name is
    // free: if a player already made room-3 in this world, the counter moves on to room-4.
    while (name.empty() || m_Rooms.contains(room_key(session.world, name))) {
        if (!roomName.empty()) {
            reason = "room " + roomName + " exists";
            return error::kRoomExists;
        }
        name = "room-" + std::to_string(m_nNextRoom++);
    }
    // The room starts without players, and on_join calls enter_room under the same lock, so no
    // other session sees it empty.
    roomKey = room_key(session.world, name);
    Room& room = m_Rooms[roomKey];
    room.name = name;
    room.lobbyKey = lobby_key(session.world, options.lobbyType, options.lobbyName);
    room.options = options;
    m_Lobbies[room.lobbyKey].insert(roomKey);
    return error::kOk;
}

// Joiners go to the back of the list, which keeps it in order of joining: the front is the master,
// and the back of the result's list is the newcomer the others are told about. The first to enter
// a new room is thus its master.
void Service::enter_room(int number, Session& session, const std::string& roomKey, JoinKind kind)
{
    Room& room = m_Rooms.at(roomKey);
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

    const PlayerJoined notice{result.room.players.back()};
    for (const int member : room.players)
        if (member != number)
            m_Sessions.at(member).outlet->deliver(notice);
    log("join " + std::to_string(number) + " " + room.name);
}

// The others in the room are told before the leaver gets its result.
void Service::on_leave(int number, Session& session)
{
    if (session.roomKey.empty()) {
        session.outlet->deliver(LeaveResult{error::kNotInRoom, "not in a room"});
        return;
    }
    leave_room(number, session);
    session.outlet->deliver(LeaveResult{});
}

// Shared by a requested leave and a closing session. With players 3, 5 and 8, when 3 leaves, 5 and
// 8 are told that 3 left and 5 is master; 3 hears nothing from here.
void Service::leave_room(int number, Session& session)
{
    // Looked up before the clear below, which wipes the key.
    const auto found = m_Rooms.find(session.roomKey);
    session.roomKey.clear();
    if (found == m_Rooms.end())
        return;
    Room& room = found->second;
    std::erase(room.players, number);
    log("leave " + std::to_string(number) + " " + room.name);
    if (room.players.empty()) {
        const auto lobby = m_Lobbies.find(room.lobbyKey);
        // The key string belongs to the room's entry, so the lobby's copy has to go before the
        // room is erased. A lobby left with no rooms is dropped too, and create_room makes it
        // again when needed.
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

// Content of exactly kMaxEventBytes is let through. The sender gets neither a copy nor a
// confirmation.
void Service::on_event(int number, Session& session, const RaiseEvent& event)
{
    if (session.roomKey.empty()) {
        refuse(number, session, ErrorReply{}, error::kNotInRoom, "event outside a room");
        return;
    }
    if (event.content.size() > kMaxEventBytes) {
        refuse(number, session, ErrorReply{}, error::kInvalidRequest, "event too long");
        return;
    }
    const Event delivery{number, event.code, event.content};
    for (const int member : m_Rooms.at(session.roomKey).players)
        if (member != number)
            m_Sessions.at(member).outlet->deliver(delivery);
}

// Fills the code and reason into a copy of the reply, so the caller's other fields, such as the
// join kind, are kept.
void Service::refuse(int number, Session& session, const ServerMessage& reply, int errorCode, const std::string& reason)
{
    ServerMessage answer = reply;
    std::visit(
        [&](auto& message) {
            // The visitor has to compile for every message type, so those without both fields are
            // skipped and would go out unchanged.
            if constexpr (requires { message.errorCode; message.message; }) {
                message.errorCode = errorCode;
                message.message = reason;
            }
        },
        answer);
    session.outlet->deliver(answer);
    log("error " + std::to_string(number) + " " + std::to_string(errorCode) + " " + reason);
}

// With no LogLine set, lines are dropped. It runs under the lock, so a slow one delays every
// session.
void Service::log(const std::string& line) const
{
    if (m_Log)
        m_Log(line);
}

}  // namespace rooms
