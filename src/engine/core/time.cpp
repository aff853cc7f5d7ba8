/*
 * Forwards every call to the current engine's clock; nothing is stored here, so a value is as
 * fresh as the call that reads it.
 */
#include "engine/core/time.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace kolvant {

namespace {
Clock& C() {
    return Engine::Current().clock();
}
}  // namespace

float Time::deltaTime() {
    return C().deltaTime;
}
float Time::unscaledDeltaTime() {
    return C().unscaledDeltaTime;
}
float Time::timeScale() {
    return C().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A scale of -1 is stored as 0: game time may stop but not run backwards.
    C().timeScale = std::max(0.0f, scale);
}
float Time::fixedDeltaTime() {
    return C().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float seconds) {
    // Stays positive, as Clock::fixedStepFraction divides by it.
    C().fixedDeltaTime = std::max(0.0001f, seconds);
}
float Time::maximumDeltaTime() {
    return C().maximumDeltaTime;
}
float Time::time() {
    return static_cast<float>(C().time);
}
float Time::unscaledTime() {
    return static_cast<float>(C().unscaledTime);
}
double Time::timeAsDouble() {
    return C().time;
}
double Time::unscaledTimeAsDouble() {
    return C().unscaledTime;
}
int64_t Time::frameCount() {
    return C().frameCount;
}
bool Time::inFixedTimeStep() {
    return C().inFixedTimeStep;
}

}  // namespace kolvant
