#pragma once

#include "rooms/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rooms {

// What a Client reports. Every callback runs inside Client::service(), on the
// thread that called it, one at a time; a callback may make any call on the
// client but service(). Unneeded callbacks keep their empty default.
class Listener {
public:
    virtual ~Listener() = default;

    // Connection
    // The answer to connect(): 0 means connected and identified; otherwise
    // disconnectReturn follows.
    virtual void connectReturn(int /*errorCode*/, const std::string& /*errorString*/) {}
    // The link is closed, after disconnect() or any failure. The last
    // callback of a connection.
    virtual void disconnectReturn() {}
    // The link broke or timed out after it was connected; disconnectReturn follows.
    virtual void connectionErrorReturn(int /*errorCode*/) {}
    // The service sent a reply this client did not ask for; it is dropped.
    virtual void clientErrorReturn(int /*errorCode*/) {}
    // The service refused a request that has no reply of its own (an event
    // outside a room, an unknown request).
    virtual void serverErrorReturn(int /*errorCode*/) {}

    // Joining and leaving
    // Results of the three join calls: 0 means the local player is now in
    // the room `properties` describe (its custom properties); for
    // joinRandomRoomReturn kNoMatchFound means no open room matched.
    virtual void createRoomReturn(int /*localPlayerNumber*/, const Properties& /*properties*/, int /*errorCode*/,
                                  const std::string& /*errorString*/) {}
    virtual void joinRandomRoomReturn(int /*localPlayerNumber*/, const Properties& /*properties*/,
                                      int /*errorCode*/, const std::string& /*errorString*/) {}
    virtual void joinRandomOrCreateRoomReturn(int /*localPlayerNumber*/, const Properties& /*properties*/,
                                              int /*errorCode*/, const std::string& /*errorString*/) {}
    // `player` entered the room, the local player included (right after its
    // own join result); `playerNumbers` lists everyone now in it, the
    // joiner included, in joining order.
    virtual void joinRoomEventAction(int /*playerNumber*/, const std::vector<int>& /*playerNumbers*/,
                                     const Player& /*player*/) {}
    // Another player left the room (or its connection ended).
    virtual void leaveRoomEventAction(int /*playerNumber*/) {}
    // The master client left the room and `newMasterNumber`, the earliest
    // joiner still there, took over.
    virtual void onMasterClientChanged(int /*newMasterNumber*/, int /*oldMasterNumber*/) {}
    // The answer to opLeaveRoom(): the local player is no longer in a room.
    virtual void leaveRoomReturn(int /*errorCode*/, const std::string& /*errorString*/) {}

    // Room events
    // What another player of the room raised with opRaiseEvent, in the
    // order it raised them.
    virtual void customEventAction(int /*playerNumber*/, std::uint8_t /*eventCode*/,
                                   const std::vector<std::uint8_t>& /*content*/) {}
};

}  // namespace rooms
