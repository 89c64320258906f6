// Script replies as Redis returns them, built from room records another
// program may have written: the first byte picks the reader, the rest is
// the reply's text. Whatever a reader accepts keeps its own promises.
#include "rooms/redis/script_calls.h"

#include <hiredis/hiredis.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    redisReply reply{};
    reply.type = REDIS_REPLY_STRING;
    reply.str = text.data();
    reply.len = text.size();
    switch (data[0] % 3) {
    case 0:
        if (const auto join = rooms::redis_calls::read_join(&reply); join && join->errorCode == 0 && join->members.empty())
            __builtin_trap();
        break;
    case 1:
        rooms::redis_calls::read_leave(&reply);
        break;
    default:
        rooms::redis_calls::read_reap(&reply);
        break;
    }
    return 0;
}
