// Test entry point: quiet console log (captures still record), then GoogleTest.
#include <gtest/gtest.h>

#include "engine/core/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kolvant::Log::SetConsoleEnabled(false);
    return RUN_ALL_TESTS();
}
