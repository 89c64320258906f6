#include <gtest/gtest.h>

#include <cstdlib>

#include "state_fixture.h"

int main(int argc, char** argv)
{
    // Popups run on the offscreen engine: no display, no sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rememberLoadTimeState();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
