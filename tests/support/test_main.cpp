#include <gtest/gtest.h>

#include <cstdlib>

// The one main() of the suites that build screens or touch the engine.
int main(int argc, char** argv)
{
    // No display and no sound device: screens draw offscreen, sounds go nowhere.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The window backend on the offscreen video driver would otherwise draw
    // through Mesa's EGL, which leaks on unload and fails the leak checker.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
