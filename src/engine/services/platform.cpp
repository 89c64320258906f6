/*
 * Hands start-up to SDL and asks Android for its internal storage path; a null path, like any
 * other platform, gives nullopt.
 */
#include "engine/services/platform.h"

#include <SDL.h>
#if defined(__ANDROID__)
#include <SDL_system.h>
#endif

namespace engine {

void begin_platform_main()
{
    SDL_SetMainReady();
}

std::optional<std::string> platform_writable_directory()
{
#if defined(__ANDROID__)
    if (const char* path = SDL_AndroidGetInternalStoragePath())
        return std::string(path);
#endif
    return std::nullopt;
}

}  // namespace engine
