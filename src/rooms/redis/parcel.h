#pragma once

#include "rooms/protocol.h"

#include <optional>
#include <string>
#include <string_view>

// What one front end passes to another, through Redis, for a player there.
// Pure functions, safe from any thread.
namespace rooms {

// The recipient, the room it concerns, for a joiner the front end it is on,
// then the message as a client would receive it.
struct Parcel {
    int recipient = 0;
    std::string roomKey;
    std::string frontEnd;
    ServerMessage message;
};

// In the protocol's own encoding: the three fields, then the message's
// frame body.
std::string encode_parcel(const Parcel& parcel);
// Nullopt unless `bytes` are one whole parcel. Another process wrote them:
// a decoded parcel is still checked against what this front end knows.
std::optional<Parcel> decode_parcel(std::string_view bytes);

}  // namespace rooms
