// The camera rig: a virtual camera that follows the brick upward only and drives the main
// camera, and its framing, which says where on the screen the brick is kept.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class Camera;
class Rigidbody2D;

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
    /// False: the shake moves the view's walls as ever but is not shown (calm effects).
    bool drawNoise = true;

    /// The height that puts the target at the framing's screen-Y.
    float FramedHeight() const;
    /// Where the camera is drawn: the same ease towards where the target is drawn (between
    /// physics steps), so the view glides at any frame rate. Gameplay keeps the rig's pose.
    Vector3 drawnPosition() const { return drawn_; }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    float FramedHeightOf(float targetY) const;
    void LookUpFollowedBody();
    float DrawnTargetY();

    Ref<CameraFraming> framing_;
    Ref<Transform> followed_;  // the target followBody_ was looked up for
    Ref<Rigidbody2D> followBody_;
    Vector3 drawn_{0, 0, 0};
    Vector3 placed_{0, 0, 0};  // where the rig put itself last frame
    bool hasDrawn_ = false;
    // The easing factor for the last frame's step and damping: frames of one length reuse it.
    float easedDt_ = -1, easedTau_ = -1, easedK_ = 1;
};

}  // namespace kolvant
