/*
 * Produces repeatable random numbers from four words of state, which seeding fills and each draw
 * advances. Floats, doubles and bounded integers are all shaped from the same 32-bit draws, so the
 * number and order of calls decide what a seed replays. The static functions forward to the
 * generator held by the current engine.
 */
#include "engine/core/random.h"

#include <cmath>

#include "engine/core/engine.h"

namespace kolvant {

namespace {
uint32_t Rotl(uint32_t x, int k) {
    // k must lie in 1 to 31, since a shift by 32 is undefined.
    return (x << k) | (x >> (32 - k));
}

uint32_t SplitMix32(uint32_t& state) {
    uint32_t z = (state += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}
}  // namespace

void RandomGenerator::Seed(uint32_t seed) {
    uint32_t st = seed;
    // The mixing maps different inputs to different outputs, so at most one word is zero. An
    // all-zero state would make NextUInt return zero forever.
    for (auto& v : s_) v = SplitMix32(st);
}

uint32_t RandomGenerator::NextUInt() {
    const uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int RandomGenerator::Next(int min, int max) {
    if (max <= min) return min;
    // Widened first because max - min can overflow int: the full int span gives 4294967295.
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Lemire's multiply-shift with rejection: unbiased over any range.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * range;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < range) {
        // This is 2^32 mod range, the count of surplus draws to reject. For range 6 it is 4, so a
        // low half of 0 to 3 draws again.
        uint32_t threshold = static_cast<uint32_t>((0x100000000ull - range) % range);
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * range;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(min + static_cast<int64_t>(m >> 32));
}

double RandomGenerator::NextDouble() {
    uint64_t hi = NextUInt() >> 5, lo = NextUInt() >> 6;  // 53 bits
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

float RandomGenerator::ValueInclusive() {
    // 24 bits spread over [0, 1] so both ends can come out.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

void Random::InitState(uint32_t seed) {
    generator().Seed(seed);
}

float Random::Range(float min, float max) {
    return min + (max - min) * generator().ValueInclusive();
}

int Random::Range(int min, int max) {
    return generator().Next(min, max);
}

float Random::value() {
    return generator().ValueInclusive();
}

Vector2 Random::insideUnitCircle() {
    float angle = generator().ValueInclusive() * 2.0f * Mathf::PI;
    // The square root spreads points evenly by area: a draw of 0.25 gives radius 0.5, and that
    // inner disc holds a quarter of the area.
    float radius = std::sqrt(generator().ValueInclusive());
    return {std::cos(angle) * radius, std::sin(angle) * radius};
}

RandomGenerator& Random::generator() {
    return Engine::Current().random();
}

}  // namespace kolvant
