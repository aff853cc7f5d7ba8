// The bloom's folded kernel against the two blur rounds it stands for.
#include "engine/render/bloom_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kolvant {
namespace {

// A row read with linear filtering between texels (nothing beyond its ends is read here).
float Linear(const std::vector<float>& row, float x) {
    const float lo = std::floor(x), f = x - lo;
    const auto i = static_cast<size_t>(lo);
    return row[i] * (1 - f) + (f > 0 ? row[i + 1] * f : 0);
}

// One blur round of reach `r` as the shader once drew it: five taps between texels.
std::vector<float> Round(const std::vector<float>& row, float r) {
    std::vector<float> out(row.size(), 0);
    for (size_t x = 40; x + 40 < row.size(); ++x) {
        const auto c = static_cast<float>(x);
        out[x] = Linear(row, c) * 0.2270270f +
                 (Linear(row, c + 1.3846154f * r) + Linear(row, c - 1.3846154f * r)) * 0.3162162f +
                 (Linear(row, c + 3.2307692f * r) + Linear(row, c - 3.2307692f * r)) * 0.0702703f;
    }
    return out;
}

TEST(BloomKernelTest, OnePassBlursAsTheTwoRoundsDid) {
    for (float scatter : {0.0f, 0.35f, 0.7f, 1.0f, 4.0f}) {
        SCOPED_TRACE(scatter);
        const float spread = 1 + 2 * std::fmin(scatter, 1.0f);
        // An uneven row, so a weight in the wrong place shows.
        std::vector<float> row(200, 0);
        for (size_t x = 80; x < 120; ++x) row[x] = static_cast<float>((x * 37) % 11) / 10.0f;
        const std::vector<float> twice = Round(Round(row, spread), spread * 2);
        const BloomKernel k = BloomKernel::For(scatter);
        ASSERT_LE(k.radius, BloomKernel::kMaxRadius);
        float sum = 0;
        for (float w : k.weights) sum += w;
        EXPECT_NEAR(sum, 1, 1e-5);
        for (size_t x = 80 - 40; x < 120 + 40; ++x) {
            float once = 0;
            for (int o = -k.radius; o <= k.radius; ++o)
                once += row[static_cast<size_t>(static_cast<int>(x) + o)] *
                        k.weights[BloomKernel::kMaxRadius + o];
            EXPECT_NEAR(once, twice[x], 1e-5) << "at " << x;
        }
    }
}

}  // namespace
}  // namespace kolvant
