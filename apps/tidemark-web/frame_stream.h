#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rooms/protocol.h"

// Room frames out of a stream of bytes that arrives in pieces of any size
// (WebSocket messages need not match frames).
namespace tidemark {

class FrameStream {
public:
    // Takes the next bytes; false, and nothing further is taken, once a
    // frame header announced a length the protocol refuses.
    bool append(std::span<const std::uint8_t> bytes);
    // The next whole frame's body, in arrival order; nullopt until one is
    // complete.
    std::optional<std::vector<std::uint8_t>> next_body();

private:
    std::vector<std::uint8_t> m_vBuffer;
    bool m_bBroken = false;
};

}  // namespace tidemark
