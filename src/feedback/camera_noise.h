// The shake stage of the camera rig: smooth noise offsets of a camera, scaled by an amplitude
// gain and sped up by a frequency gain, in real time. At gain 0 the camera sits where the rig
// put it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class CameraNoise : public Behaviour {
public:
    float amplitudeGain = 0;
    float frequencyGain = 0;
    /// World units of offset per unit of amplitude gain, per axis.
    Vector2 amplitude{0.06f, 0.06f};
    /// Noise cycles per second per unit of frequency gain.
    float frequency = 1.0f;
    /// The camera it offsets; the main camera when the scene leaves it unset.
    Ref<Transform> target;

    /// The offset for the current noise phase and gains.
    Vector3 Offset() const;

protected:
    void Start() override;
    /// After the rig has placed the camera for this frame.
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Apply(const Vector3& offset);

    float phase_ = 0;
    Vector3 lastOffset_{0, 0, 0};
    Vector3 lastWritten_{0, 0, 0};
    bool applied_ = false;
};

}  // namespace kolvant
