#pragma once

#include <memory>
#include <vector>

#include "rooms/connector.h"

namespace tidemark {

// The room service from a browser page: each link a WebSocket to
// tidemark-rooms' WebSocket listener (wss:// when the page itself came over
// https), trying the endpoints in turn until one opens, carrying the same
// frames as TCP. The sockets live on the page's main thread; links may be
// used from any thread and never wait for it.
std::shared_ptr<rooms::Connector> make_websocket_connector(std::vector<rooms::Endpoint> endpoints,
                                                           rooms::Heartbeat heartbeat = {});

}  // namespace tidemark
