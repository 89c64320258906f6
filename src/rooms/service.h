#pragma once

#include "rooms/protocol.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The room logic with no transport in it: sessions, lobbies, rooms,
// matchmaking and room events. Transports turn links into sessions.
namespace rooms {

// Where the service sends what one session receives. Called with the
// service's lock held: it must queue and return, never call the service.
class Outlet {
public:
    virtual ~Outlet() = default;
    virtual void deliver(const ServerMessage& message) = 0;
};

// Safe to call from any thread.
class Service {
public:
    using LogLine = std::function<void(const std::string& line)>;

    // `log` gets one line per connect, join, leave, disconnect and refused
    // request; `seed` drives the choice among matching rooms.
    explicit Service(LogLine log = {}, std::uint32_t seed = std::random_device{}());

    // A new session answered through `outlet`, which must stay valid until
    // close_session. Returns the session's number, the identity its player
    // will have.
    int open_session(Outlet& outlet);
    // Acts on a message of `session`. False when the session broke the
    // protocol (a request before its hello, a second hello, a refused
    // hello): the transport must deliver what is queued and end it.
    bool receive(int session, const ClientMessage& message);
    // The session is gone: its player leaves its room, with notice to the others.
    void close_session(int session, std::string_view reason);

    std::size_t session_count() const;
    std::size_t room_count() const;

private:
    struct Session {
        Outlet* outlet = nullptr;
        bool identified = false;
        std::string world;      // application identifier and version
        std::string name;
        std::string roomKey;    // empty outside a room
    };
    struct Room {
        std::string name;
        std::string lobbyKey;
        RoomOptions options;
        std::vector<int> players;  // joining order; the first is the master client
    };

    bool on_hello(int number, Session& session, const Hello& hello);
    void on_join(int number, Session& session, const Join& join);
    void on_leave(int number, Session& session);
    void on_event(int number, Session& session, const RaiseEvent& event);

    // Picks at random a room of `request`'s lobby that `session` may join:
    // kOk with its key in `roomKey`, or an error code with its reason.
    int find_random_room(const Session& session, const JoinRandomRequest& request, std::string& roomKey,
                         std::string& reason);
    // Makes a room as `options` say: kOk with its key in `roomKey`, or an
    // error code with its reason.
    int create_room(const Session& session, const std::string& roomName, const RoomOptions& options,
                    std::string& roomKey, std::string& reason);
    void enter_room(int number, Session& session, const std::string& roomKey, JoinKind kind);
    void leave_room(int number, Session& session);
    void refuse(int number, Session& session, const ServerMessage& reply, int errorCode, const std::string& reason);
    void log(const std::string& line) const;

    mutable std::mutex m_Mutex;
    LogLine m_Log;
    std::mt19937 m_Random;
    int m_nNextSession = 1;
    std::uint64_t m_nNextRoom = 1;
    std::unordered_map<int, Session> m_Sessions;
    std::unordered_map<std::string, Room> m_Rooms;            // by world and room name
    std::map<std::string, std::set<std::string>> m_Lobbies;   // room keys by world, lobby type and name
};

}  // namespace rooms
