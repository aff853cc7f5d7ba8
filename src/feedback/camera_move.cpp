/*
 * Moves the object upwards at an even speed in an endless tween sequence, which is rebuilt from
 * the start position at each enable and can be paused or resumed through its handle.
 */
#include "feedback/camera_move.h"

#include "engine/core/game_object.h"

namespace kolvant {

namespace {
constexpr float kTopY = 360.0f;
}

void CameraMove::OnEnable() {
    transform().SetPosition({startPosition.x, startPosition.y, 0.0f});
    // Without this, a sequence from an earlier enable would keep writing to the same transform.
    if (cameraSequence) cameraSequence.Kill(false);
    Transform& t = transform();
    cameraSequence = Tweens::NewSequence(&t);
    cameraSequence.Append(DOMoveY(t, kTopY, moveSpeed).SetEase(Ease::Linear));
    // Drops y to 0 at the top of a pass, keeping x and z.
    cameraSequence.AppendCallback([&t] {
        Vector3 p = t.position();
        t.SetPosition({p.x, 0.0f, p.z});
    });
    cameraSequence.SetLoops(-1, LoopType::Restart);
}

void CameraMove::OnDestroy() {
    if (cameraSequence) cameraSequence.Kill(false);
}

void CameraMove::UpdateCameraMove(bool status) {
    if (!cameraSequence) return;
    if (status)
        cameraSequence.Play();
    else
        cameraSequence.Pause();
}

}  // namespace kolvant
