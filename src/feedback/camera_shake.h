// A decaying shake of the camera rig, counted in real time so slow motion does not stretch it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/run_links.h"

namespace kolvant {

class CameraNoise;

class CameraShake : public Behaviour, public CameraShaker {
public:
    /// The rig's noise stage on this object.
    Ref<CameraNoise> perlinNoise;
    /// Real seconds of shake left.
    float shakeTimer = 0;
    /// Share of the amplitude lost per second.
    float fade = 0;

    void ShakeCamera(float intensity, float frequency, float duration, float fadeDuration) override;
    void ResetShake() override;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace kolvant
