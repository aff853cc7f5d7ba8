#include "run/camera_rig.h"

#include <cmath>

#include "engine/core/draw_poses.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"

namespace kolvant {

void FollowCamera::Awake() {
    framing_ = GetComponent<CameraFraming>();
    if (!outputCamera) outputCamera = Camera::main();
}

float FollowCamera::FramedHeightOf(float targetY) const {
    const float size = outputCamera ? outputCamera->orthographicSize : 12.0f;
    const float screenY = framing_ ? framing_->screenY : 0.5f;
    return targetY + size * (2.0f * screenY - 1.0f);
}

float FollowCamera::FramedHeight() const {
    return FramedHeightOf(Follow->position().y);
}

void FollowCamera::LookUpFollowedBody() {
    if (followed_.get() == Follow.get()) return;
    followed_ = Follow;
    followBody_ = Follow->GetComponent<Rigidbody2D>();
}

float FollowCamera::DrawnTargetY() {
    if (!followBody_) return Follow->position().y;
    return followBody_->InterpolatedPosition(Engine::Current().clock().fixedStepFraction()).y;
}

void FollowCamera::LateUpdate() {
    if (!Follow) return;
    Vector3 position = transform().position();
    // Code moved the rig since it last placed itself (a reset): the drawn view jumps with it.
    if (!hasDrawn_ || position != placed_) drawn_ = position;
    LookUpFollowedBody();
    const float tau = framing_ ? framing_->damping : 0.4f;
    // A target held in place (a paused run, its countdown) keeps the view where it is: easing on
    // would lower the brick to the bottom edge and drop it into the wall as play resumes.
    const bool held = followBody_ && followBody_->bodyType() == RigidbodyType2D::Static;
    const float dt = held ? 0.0f : Time::deltaTime();
    if (dt != easedDt_ || tau != easedTau_) {
        easedDt_ = dt;
        easedTau_ = tau;
        easedK_ = tau > 0.0f ? 1.0f - std::exp(-dt / tau) : 1.0f;
    }
    const float k = easedK_;
    const float target = FramedHeight();
    // Upward only: a brick that drops below the view meets the bottom wall.
    if (target > position.y) {
        position.y += (target - position.y) * k;
        transform().SetPosition(position);
    }
    placed_ = transform().position();
    const float drawnTarget = FramedHeightOf(DrawnTargetY());
    if (drawnTarget > drawn_.y) drawn_.y += (drawnTarget - drawn_.y) * k;
    drawn_.x = position.x;
    drawn_.z = position.z;
    hasDrawn_ = true;
    if (outputCamera) {
        outputCamera->transform().SetPosition(position + noiseOffset);
        DrawPoses::Get().Show(outputCamera->transform(),
                              drawn_ + (drawNoise ? noiseOffset : Vector3(0, 0, 0)));
    }
}

}  // namespace kolvant
