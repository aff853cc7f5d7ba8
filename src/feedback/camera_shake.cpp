/*
 * Sets the gains of the noise component when a shake begins, lets the amplitude decay each frame,
 * and zeroes both gains when the timer runs out.
 */
#include "feedback/camera_shake.h"

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "feedback/camera_noise.h"

namespace kolvant {

void CameraShake::Start() {
    if (!perlinNoise) perlinNoise = GetComponent<CameraNoise>();
}

void CameraShake::ShakeCamera(float intensity, float frequency, float duration,
                              float fadeDuration) {
    // Looked up here as well, since a shake can be asked for before Start has run.
    if (!perlinNoise) perlinNoise = GetComponent<CameraNoise>();
    if (perlinNoise) {
        perlinNoise->amplitudeGain = intensity;
        perlinNoise->frequencyGain = frequency;
    }
    shakeTimer = duration;
    fade = fadeDuration;
}

void CameraShake::ResetShake() {
    if (!perlinNoise) perlinNoise = GetComponent<CameraNoise>();
    shakeTimer = 0;
    fade = 0;
    if (perlinNoise) perlinNoise->Reset();
}

void CameraShake::Update() {
    if (shakeTimer <= 0) return;
    const float dt = Time::unscaledDeltaTime();
    shakeTimer -= dt;
    // With fade 2 and a frame of 0.1 s, a fifth goes each frame: 1, 0.8, 0.64. The clamp keeps a
    // long frame from pushing the gain below zero.
    if (perlinNoise)
        perlinNoise->amplitudeGain =
            Mathf::Lerp(perlinNoise->amplitudeGain, 0.0f, Mathf::Clamp01(dt * fade));
    if (shakeTimer <= 0) {
        shakeTimer = 0;
        if (perlinNoise) {
            perlinNoise->amplitudeGain = 0;
            perlinNoise->frequencyGain = 0;
        }
    }
}

}  // namespace kolvant
