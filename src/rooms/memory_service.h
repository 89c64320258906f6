#pragma once

#include "rooms/service.h"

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

// The room service of one process: every lobby and room in its memory.
namespace rooms {

// Safe to call from any thread.
class MemoryService final : public Service {
public:
    // `log` gets one line per connect, join, leave, disconnect and refused
    // request; `seed` drives the choice among matching rooms.
    explicit MemoryService(LogLine log = {}, std::uint32_t seed = std::random_device{}());

    int open_session(Outlet& outlet) override;
    bool receive(int session, const ClientMessage& message) override;
    void close_session(int session, std::string_view reason) override;
    std::size_t session_count() const override;
    std::size_t room_count() const override;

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
