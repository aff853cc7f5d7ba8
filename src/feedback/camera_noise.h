// The shake stage of the camera rig: smooth noise offsets of the driven camera, scaled by an
// amplitude gain and sped up by a frequency gain, in real time. At gain 0 the camera sits
// where the rig put it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class FollowCamera;

class CameraNoise : public Behaviour {
public:
    float amplitudeGain = 0;
    float frequencyGain = 0;
    /// World units of offset per unit of amplitude gain, per axis.
    Vector2 amplitude{0.06f, 0.06f};
    /// Noise cycles per second per unit of frequency gain.
    float frequency = 1.0f;
    /// The rig on this object; its offset is what the noise writes.
    Ref<FollowCamera> rig;

    /// The offset for the current noise phase and gains.
    Vector3 Offset() const;
    /// Still, and back at the noise's first phase.
    void Reset();

protected:
    void Awake() override;
    /// Before the rig places the camera in its LateUpdate.
    void Update() override;
    void OnDisable() override;

private:
    float phase_ = 0;
};

}  // namespace kolvant
