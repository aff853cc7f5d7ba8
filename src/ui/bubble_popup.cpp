/*
 * Opens the bubble whenever it is enabled by tweening position and size from the values captured
 * in Awake to the targets; disabling kills the tweens and restores the captured values, so the
 * next opening starts closed again.
 */
#include "ui/bubble_popup.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/ui_sound.h"

namespace kolvant {

void BubblePopup::Awake() {
    panelTransform = &RectTransform::Ensure(gameObject());
    originalPosition = panelTransform->anchoredPosition();
    originalSize = panelTransform->sizeDelta();
}

void BubblePopup::OnEnable() {
    PopUp();
}

void BubblePopup::OnDisable() {
    if (!panelTransform) return;
    Tweens::Kill(panelTransform.get());
    panelTransform->SetAnchoredPosition(originalPosition);
    panelTransform->SetSizeDelta(originalSize);
}

void BubblePopup::PopUp(std::function<void(bool)> /*OnPoped*/) {
    PlayUISound(SoundChannel::Bubble, "Bubble");
    if (!panelTransform) return;
    DOAnchorPos(*panelTransform, targetPosition, animationTime).SetEase(Ease::OutBack);
    // Both tweens last equally long, so the size tween alone announces the end.
    DOSizeDelta(*panelTransform, targetSize, animationTime).SetEase(Ease::OutBack).OnComplete([] {
        Popped.Invoke(true);
    });
}

void BubblePopup::Disable(std::function<void(bool)> /*OnDisabled*/) {}

}  // namespace kolvant
