// The camera rig: a virtual camera that follows the brick upward only and drives the main
// camera, and its framing, which says where on the screen the brick is kept.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class Camera;

class CameraFraming : public Behaviour {
public:
    /// Where the brick is kept, as a fraction of the screen height from the top.
    float screenY = 0.6f;
    /// Time constant of the ease towards the framed height, in seconds of game time.
    float damping = 0.4f;
};

class FollowCamera : public Behaviour {
public:
    Ref<Transform> Follow;
    /// The camera this rig drives.
    Ref<Camera> outputCamera;
    /// Added to the driven camera's position (the shake's noise stage writes it).
    Vector3 noiseOffset{0, 0, 0};

    /// The height that puts the target at the framing's screen-Y.
    float FramedHeight() const;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    Ref<CameraFraming> framing_;
};

}  // namespace kolvant
