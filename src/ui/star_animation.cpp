/*
 * Makes the star grow and rise, then return, in an endless loop while enabled. Awake captures the
 * resting scale and position; the loop computes every pose from them, and disabling restores them.
 */
#include "ui/star_animation.h"

#include "engine/core/transform.h"

namespace kolvant {

void StarAnimation::Awake() {
    originalScale = transform().localScale();
    originalLocalPosition = transform().localPosition();
}

void StarAnimation::OnEnable() {
    // Up and back as one driver, so every loop starts from the captured pose.
    Transform* t = &transform();
    const Vector3 scale = originalScale;
    const Vector3 position = originalLocalPosition;
    // scaleFactor is the size at the peak: 1.2 gives grow 0.2, so halfway up the star is at 1.1
    // times its resting scale.
    const float grow = scaleFactor - 1;
    const float rise = moveOffset;
    loop_ = Tweens::Float(
                0, 2, 2 * duration,
                [t, scale, position, grow, rise](float phase) {
                    // Phase 1 is the peak, reached after one duration; the way back takes another.
                    const float up = phase <= 1 ? Evaluate(Ease::InOutSine, phase)
                                                : 1 - Evaluate(Ease::InOutSine, phase - 1);
                    t->SetLocalScale(scale * (1 + grow * up));
                    t->SetLocalPosition({position.x, position.y + rise * up, position.z});
                },
                t)
                .SetEase(Ease::Linear)
                .SetLoops(-1, LoopType::Restart);
}

void StarAnimation::OnDisable() {
    loop_.Kill();
    transform().SetLocalScale(originalScale);
    transform().SetLocalPosition(originalLocalPosition);
}

}  // namespace kolvant
