#include "run/camera_rig.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace kolvant {

void FollowCamera::Awake() {
    framing_ = GetComponent<CameraFraming>();
    if (!outputCamera) outputCamera = Camera::main();
}

float FollowCamera::FramedHeight() const {
    const float size = outputCamera ? outputCamera->orthographicSize : 12.0f;
    const float screenY = framing_ ? framing_->screenY : 0.5f;
    return Follow->position().y + size * (2.0f * screenY - 1.0f);
}

void FollowCamera::LateUpdate() {
    if (!Follow) return;
    Vector3 position = transform().position();
    const float target = FramedHeight();
    // Upward only: a brick that drops below the view meets the bottom wall.
    if (target > position.y) {
        const float tau = framing_ ? framing_->damping : 0.4f;
        const float dt = Time::deltaTime();
        const float k = tau > 0.0f ? 1.0f - std::exp(-dt / tau) : 1.0f;
        position.y += (target - position.y) * k;
        transform().SetPosition(position);
    }
    if (outputCamera) outputCamera->transform().SetPosition(position + noiseOffset);
}

}  // namespace kolvant
