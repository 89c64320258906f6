#pragma once

#include "rooms/session_service.h"

// The room service of one process: every lobby and room in its memory.
namespace rooms {

class MemoryService final : public SessionService {
public:
    explicit MemoryService(LogLine log = {}, RandomSource random = fresh_random());
};

}  // namespace rooms
