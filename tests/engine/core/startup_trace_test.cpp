// The start-up trace: the process's age read from the kernel's two counters, and one line a step
// only once it is on.
#include "engine/core/startup_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kolvant {
namespace {

TEST(StartupTraceTest, ProcessAgeTrustsTheExactCounterUnlessTheProcessSlept) {
    struct Case {
        const char* what;
        double runWait, tickAge, tick, age;
    };
    const Case cases[] = {
        // The start tick rounds down, so the coarse age runs up to a tick ahead.
        {"ran all along, tick 10 ms", 42.3, 50, 10, 42.3},
        {"ran all along, exactly a tick behind", 40, 50, 10, 40},
        {"slept: the coarse age is the only bound", 12, 80, 10, 75},
        {"no schedstat", -1, 80, 10, 75},
        {"no stat", 42.3, -1, 10, 42.3},
        {"neither", -1, -1, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StartupTrace::ProcessAgeMs(c.runWait, c.tickAge, c.tick), c.age) << c.what;
}

TEST(StartupTraceTest, WritesOneLineAStepOnceOn) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the web build's stderr cannot be redirected into a file to read it back";
#endif
    if (!StartupTrace::On()) {
        ::testing::internal::CaptureStderr();
        StartupTrace::Mark("unseen step");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "off, a mark writes nothing";
        StartupTrace::Enable();
    }
    ::testing::internal::CaptureStderr();
    StartupTrace::Mark("scene build");
    StartupTrace::MarkTook("program Sprite compiled", 9.3);
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("  scene build\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  program Sprite compiled (9.3 ms)\n"), std::string::npos) << out;
    // Each line starts with the milliseconds since the process began: positive, and not in the
    // future of a test that has run for less than a minute.
    ASSERT_EQ(out.rfind("startup ", 0), 0u) << out;
    const double ms = std::strtod(out.c_str() + 8, nullptr);
    EXPECT_GT(ms, 0);
    EXPECT_LT(ms, 600000);
}

}  // namespace
}  // namespace kolvant
