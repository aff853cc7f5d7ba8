// The bloom's blur as weights on whole texels: two rounds of a five-tap blur (each tap
// between two texels, read with linear filtering), widening with the bloom's scatter, folded
// into one kernel per direction so the blur takes one pass each way.
#pragma once

namespace kolvant {

struct BloomKernel {
    /// The widest reach, in texels of the bloom's target, that a kernel may have.
    static constexpr int kMaxRadius = 31;

    int radius = 0;
    /// weights[kMaxRadius + o]: the weight of offset o, -radius..radius; they add up to 1.
    float weights[2 * kMaxRadius + 1] = {};

    /// The kernel of a bloom's `scatter` (0..1; beyond that, as at the nearest end).
    static BloomKernel For(float scatter);
};

}  // namespace kolvant
