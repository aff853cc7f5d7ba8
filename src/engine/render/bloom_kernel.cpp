// Folding the bloom's blur rounds into one kernel.
#include "engine/render/bloom_kernel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kolvant {

namespace {

// One round's taps: the centre, then offsets (in steps of the round's reach) either side.
constexpr float kCentre = 0.2270270f;
constexpr float kOffset[2] = {1.3846154f, 3.2307692f};
constexpr float kWeight[2] = {0.3162162f, 0.0702703f};

// Wide enough for the second round at the widest scatter (3.23 × 6 texels).
constexpr int kRoundRadius = 20;
constexpr int kFolded = 2 * kRoundRadius;

// One round of reach `r` texels as weights on whole texels -kRoundRadius..kRoundRadius: a tap
// between two texels is their linear blend.
void Round(float r, float (&out)[2 * kRoundRadius + 1]) {
    std::fill(std::begin(out), std::end(out), 0.0f);
    out[kRoundRadius] += kCentre;
    for (int t = 0; t < 2; ++t)
        for (float side : {-1.0f, 1.0f}) {
            const float at = side * kOffset[t] * r;
            const float lo = std::floor(at), f = at - lo;
            const int i = static_cast<int>(lo) + kRoundRadius;
            out[i] += kWeight[t] * (1 - f);
            if (f > 0) out[i + 1] += kWeight[t] * f;
        }
}

}  // namespace

BloomKernel BloomKernel::For(float scatter) {
    const float spread = 1.0f + std::clamp(scatter, 0.0f, 1.0f) * 2.0f;
    float first[2 * kRoundRadius + 1], second[2 * kRoundRadius + 1];
    Round(spread, first);
    Round(spread * 2, second);
    float folded[2 * kFolded + 1] = {};
    for (int a = 0; a < 2 * kRoundRadius + 1; ++a)
        for (int b = 0; b < 2 * kRoundRadius + 1; ++b) folded[a + b] += first[a] * second[b];
    BloomKernel k;
    k.radius = kFolded;
    // The outermost weights left at 0 are not worth reading.
    while (k.radius > 0 && folded[kFolded - k.radius] == 0 && folded[kFolded + k.radius] == 0)
        --k.radius;
    k.radius = std::min(k.radius, kMaxRadius);
    for (int o = -k.radius; o <= k.radius; ++o) k.weights[kMaxRadius + o] = folded[kFolded + o];
    return k;
}

}  // namespace kolvant
