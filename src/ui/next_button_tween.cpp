/*
 * Moves the button out and back along one axis in an endless loop. The loop starts when a bubble
 * reports that it has popped, or on enabling when ignoreInvoke is set; disabling stops listening
 * and ends the loop.
 */
#include "ui/next_button_tween.h"

#include "engine/core/transform.h"
#include "ui/bubble_popup.h"

namespace kolvant {

void NextButtonTween::OnEnable() {
    popped_ = BubblePopup::Popped.Add([this](bool) { StartNudging(); }, this);
    if (ignoreInvoke) StartNudging();
}

void NextButtonTween::OnDisable() {
    BubblePopup::Popped.Remove(popped_);
    popped_ = 0;
    OnSlideChange(false);
}

void NextButtonTween::StartNudging() {
    loop_.Kill();
    Transform& t = transform();
    restPosition_ = t.localPosition();
    // One driver over the whole out-and-back, so every loop starts from the rest position.
    Transform* moved = &t;
    // The driver holds copies, so a change to OnX or moveDistance shows only at the next start.
    const Vector3 rest = restPosition_;
    const Vector3 axis = OnX ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    const float distance = moveDistance;
    loop_ = Tweens::Float(
                0, 2, animationTime,
                [moved, rest, axis, distance](float phase) {
                    // Phase 0 to 1 goes out and 1 to 2 comes back, both within one animationTime.
                    // With distance 20, phase 0.5 gives 0.75 and 15 units; phase 1.5 gives 0.25
                    // and 5 units.
                    const float out = phase <= 1 ? Evaluate(Ease::OutQuad, phase)
                                                 : 1 - Evaluate(Ease::OutQuad, phase - 1);
                    moved->SetLocalPosition(rest + axis * (distance * out));
                },
                moved)
                .SetEase(Ease::Linear)
                .SetLoops(-1, LoopType::Restart);
}

void NextButtonTween::OnSlideChange(bool /*value*/) {
    loop_.Kill();
    transform().SetLocalPosition({restPosition_.x, restPosition_.y, 0});
}

}  // namespace kolvant
