#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The game screen is built for real: no display, no sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
