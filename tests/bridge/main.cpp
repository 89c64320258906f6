/*
 * Captures the shared state before tests run, so fixtures can restore it.
 */
#include "state_fixture.h"

int main(int argc, char** argv)
{
    rememberLoadTimeState();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
