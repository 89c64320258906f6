#pragma once

#include "rooms/protocol.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The room logic with no transport in it: sessions, lobbies, rooms,
// matchmaking and room events. Transports turn links into sessions; where
// the rooms live (one process's memory, or Redis shared by several front
// ends) is the implementation's business.
namespace rooms {

// Where the service sends what one session receives. Called with the
// service's lock held, from any of its threads: it must queue and return,
// never call the service.
class Outlet {
public:
    virtual ~Outlet() = default;
    virtual void deliver(const ServerMessage& message) = 0;
};

// Safe to call from any thread.
class Service {
public:
    using LogLine = std::function<void(const std::string& line)>;

    virtual ~Service() = default;

    // A new session answered through `outlet`, which must stay valid until
    // close_session. Returns the session's number on this service.
    virtual int open_session(Outlet& outlet) = 0;
    // Acts on a message of `session`. False when the session broke the
    // protocol (a request before its hello, a second hello, a refused
    // hello): the transport must deliver what is queued and end it.
    virtual bool receive(int session, const ClientMessage& message) = 0;
    // The session is gone: its player leaves its room, with notice to the others.
    virtual void close_session(int session, std::string_view reason) = 0;

    virtual std::size_t session_count() const = 0;
    // Rooms with a player of this service in them.
    virtual std::size_t room_count() const = 0;
};

}  // namespace rooms
