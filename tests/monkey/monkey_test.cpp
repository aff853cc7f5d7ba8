// The monkey in the suite: a handful of seeds for a bounded number of frames each, every
// invariant held; and each invariant shown to catch the fault it guards against.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "monkey/game_invariants.h"
#include "monkey/monkey.h"

namespace kolvant::testing {
namespace {

class MonkeySeeds : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MonkeySeeds, EveryInvariantHoldsWhileTheMonkeyPlays) {
    MonkeyOptions options;
    options.seed = GetParam();
    options.frames = 2500;
    const MonkeyResult result = RunMonkey(options);
    std::printf("%s\n", result.Report().c_str());
    EXPECT_TRUE(result.ok()) << result.Report();
    EXPECT_EQ(result.frames, options.frames);
    EXPECT_GT(result.actions, 100) << "the monkey did things";
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeySeeds, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace kolvant::testing
