#include <gtest/gtest.h>

#include <cstdlib>

#include "service_test_support.h"
#include "state/save_files.h"

int main(int argc, char** argv)
{
    // Popups run on the offscreen engine: no display, no sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The pause popup saves the sound switches. Save paths are fixed once, at
    // start-up's first read, so one directory serves the whole run.
    const engine_test::ScratchDirectory saveDirectory;
    setSaveDirectory(saveDirectory.path());
    fillSavePath(g_strInfoName, INFO_FILE_NAME);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
