/*
 * Runs an endless scale tween while enabled; disabling kills it and puts the captured scale back.
 */
#include "ui/blink.h"

#include "engine/core/transform.h"

namespace kolvant {

void Blink::OnEnable() {
    pulse_ = DOScale(transform(), originalScale * upScaleFactor, duration)
                 .SetEase(Ease::OutBack)
                 .SetLoops(-1, LoopType::Restart);
}

void Blink::OnDisable() {
    pulse_.Kill();
    transform().SetLocalScale(originalScale);
}

}  // namespace kolvant
