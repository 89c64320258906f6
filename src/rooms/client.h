#pragma once

#include "rooms/connector.h"
#include "rooms/listener.h"
#include "rooms/types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace rooms {

class ClientCore;

// One player's connection to the room service. Every call may come from any
// thread, also while another thread is inside service(): the client
// serialises them. Callbacks reach the Listener only inside service().
class Client {
public:
    // `appId` and `appVersion` pick the world this player lives in: players
    // of another identifier or version are never met. `listener` must
    // outlive the client.
    Client(Listener& listener, std::string appId, std::string appVersion,
           std::shared_ptr<Connector> connector = default_connector());
    // Closes the link without any callback.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connection
    // Starts connecting as `userName` (`userId` is the caller's own tag) and
    // returns at once; connectReturn follows. False, with no callback, when
    // a connection is already open or opening.
    bool connect(const std::string& userId, const std::string& userName);
    // Delivers what has arrived since the last call to the listener. Call it
    // often (every 50 ms is plenty).
    void service();
    // Returns as soon as something has arrived for service() to deliver, or
    // after `longest`, so a caller that serves in a loop need not sleep.
    void wait_for_arrival(std::chrono::milliseconds longest);
    // Closes the connection; disconnectReturn follows unless nothing was open.
    void disconnect();

    // Matchmaking. Each returns whether the request went out; it is refused
    // unless connected, outside a room and with no other join under way.
    // Joins a random open, visible, not full room of the lobby that matches
    // `request`; joinRandomRoomReturn follows.
    bool opJoinRandomRoom(const JoinRandomRequest& request);
    // Creates a room and enters it as its master client; `roomName` empty
    // lets the service choose one. createRoomReturn follows.
    bool opCreateRoom(const std::string& roomName, const RoomOptions& options);
    // Joins as opJoinRandomRoom would, or else creates a room as
    // opCreateRoom would; joinRandomOrCreateRoomReturn follows.
    bool opJoinRandomOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                  const JoinRandomRequest& request = {});
    // Leaves the current room; leaveRoomReturn follows. False outside a room.
    bool opLeaveRoom();

    // Room events
    // Sends `content` to every other player of the room, reliably and in
    // order; they see customEventAction. False outside a room, without a
    // link, or for more than kMaxEventBytes of content.
    bool opRaiseEvent(std::span<const std::uint8_t> content, std::uint8_t eventCode);

    // Queries: what service() has delivered so far, and the caller's own
    // leave or disconnect from the moment it is asked for
    bool getIsInRoom() const;
    bool getIsConnected() const;
    // The local player; number 0 until connected.
    Player getLocalPlayer() const;
    // The current room; empty outside a room.
    RoomState getCurrentRoom() const;

private:
    Listener& m_Listener;
    std::mutex m_ServiceMutex;  // one service() at a time
    std::unique_ptr<ClientCore> m_pCore;
};

}  // namespace rooms
