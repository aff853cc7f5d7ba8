// Test entry point: silent audio drivers, a quiet console log (captures still record), then
// GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"

int main(int argc, char** argv) {
    // Silent audio and no sound card needed, for this process and the programs it starts.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    kolvant::Log::SetConsoleEnabled(false);
    return RUN_ALL_TESTS();
}
