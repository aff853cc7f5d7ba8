#include "feedback/camera_noise.h"

#include <cmath>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "feedback/comfort_options.h"
#include "run/camera_rig.h"

namespace kolvant {

namespace {

// A value in [-1, 1] for each lattice point, the same on every run.
float Lattice(int32_t i, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B1u ^ seed;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}

// Smoothly interpolated lattice noise: continuous, so the shake never jumps.
float SmoothNoise(float x, uint32_t seed) {
    const float base = std::floor(x);
    const float f = x - base;
    const float s = f * f * (3.0f - 2.0f * f);
    const auto i = static_cast<int32_t>(base);
    return Lattice(i, seed) + (Lattice(i + 1, seed) - Lattice(i, seed)) * s;
}

}  // namespace

void CameraNoise::Awake() {
    if (!rig) rig = GetComponent<FollowCamera>();
}

Vector3 CameraNoise::Offset() const {
    if (amplitudeGain == 0) return {0, 0, 0};
    return {amplitude.x * amplitudeGain * SmoothNoise(phase_, 0x1234567u),
            amplitude.y * amplitudeGain * SmoothNoise(phase_ + 17.3f, 0x7654321u), 0};
}

void CameraNoise::Reset() {
    amplitudeGain = 0;
    frequencyGain = 0;
    phase_ = 0;
    if (rig) rig->noiseOffset = {0, 0, 0};
}

void CameraNoise::Update() {
    phase_ += Time::unscaledDeltaTime() * frequency * frequencyGain;
    // Keep the phase small so its float steps stay fine in a long session.
    if (phase_ > 4096.0f) phase_ -= 4096.0f;
    if (rig) {
        rig->noiseOffset = Offset();
        rig->drawNoise = !Comfort().calmEffects;
    }
}

void CameraNoise::OnDisable() {
    if (rig) rig->noiseOffset = {0, 0, 0};
}

}  // namespace kolvant
