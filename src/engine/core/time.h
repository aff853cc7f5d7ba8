// The frame clock of the current engine.
#pragma once

#include <cstdint>

namespace kolvant {

/// Waits and tweens end within this many seconds of their target: frame deltas summed in
/// floating point fall short of round numbers by a few microseconds.
inline constexpr double kTimeEpsilon = 1e-5;

struct Clock {
    float deltaTime = 0;          // scaled; the fixed step inside FixedUpdate
    float unscaledDeltaTime = 0;  // real seconds of this frame
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double time = 0;  // game seconds at the start of this frame (fixed time inside FixedUpdate)
    double unscaledTime = 0;
    double fixedTime = 0;
    int64_t frameCount = 0;
    bool inFixedTimeStep = false;
    float frameDeltaTime = 0;  // scaled delta of the frame, kept while fixed steps run
    double frameTime = 0;

    /// How far this frame has run past the last fixed step, in steps (0 to 1): the blend
    /// between the last two physics poses that drawing shows.
    float fixedStepFraction() const {
        if (!(fixedDeltaTime > 0.0f)) return 0.0f;
        const double f = (frameTime - fixedTime) / fixedDeltaTime;
        return f <= 0.0 ? 0.0f : f >= 1.0 ? 1.0f : static_cast<float>(f);
    }
};

/// Static access to the current engine's clock, as game code expects it.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float maximumDeltaTime();
    static float time();
    static float unscaledTime();
    static double timeAsDouble();
    static double unscaledTimeAsDouble();
    static int64_t frameCount();
    static bool inFixedTimeStep();
};

}  // namespace kolvant
