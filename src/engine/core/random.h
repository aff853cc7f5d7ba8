// Seedable random numbers: the engine's shared generator (static Random) and a separately
// seeded generator type. Both use xoshiro128** so a seed replays the same on every platform.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/math.h"

namespace kolvant {

class RandomGenerator {
public:
    explicit RandomGenerator(uint32_t seed = 0) { Seed(seed); }
    void Seed(uint32_t seed);

    uint32_t NextUInt();
    /// Integer in [min, max); min when max <= min.
    int Next(int min, int max);
    /// Integer in [0, max).
    int Next(int max) { return Next(0, max); }
    /// Double in [0, 1).
    double NextDouble();
    /// Float in [0, 1], both ends included.
    float ValueInclusive();

    /// The whole state, so a run can start again from exactly where one began.
    std::array<uint32_t, 4> State() const { return s_; }
    void SetState(const std::array<uint32_t, 4>& state) { s_ = state; }

private:
    std::array<uint32_t, 4> s_{};
};

/// The shared generator of the current engine.
class Random {
public:
    static void InitState(uint32_t seed);
    /// Float in [min, max], both ends included.
    static float Range(float min, float max);
    /// Integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    /// Float in [0, 1], both ends included.
    static float value();
    static Vector2 insideUnitCircle();
    static RandomGenerator& generator();
};

}  // namespace kolvant
