#pragma once

#include "rooms/protocol.h"

#include <string>

// The seam between a Client and its transport.
namespace rooms {

// What a link reports, from any thread. It may be called until the link is
// closed by its owner, and never after link_closed.
class LinkSink {
public:
    virtual ~LinkSink() = default;
    virtual void link_received(ServerMessage message) = 0;
    // The link ended on its own: kConnectFailed, kConnectionLost or
    // kProtocolViolation; `reason` says why when the link knows more than
    // the code (a refused certificate), and is empty otherwise.
    virtual void link_closed(int errorCode, const std::string& reason) = 0;
};

// One open link, from the client's side. Safe from any thread; messages
// sent before the link is up wait for it.
class Link {
public:
    // Closes the link, silently.
    virtual ~Link() = default;
    // Queues `message`; false once the link has ended.
    virtual bool send(ClientMessage message) = 0;
};

}  // namespace rooms
