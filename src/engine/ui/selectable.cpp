// Control state and tint.
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"

namespace kolvant {

void Selectable::Awake() {
    RectTransform::Ensure(gameObject());
    // A graphic assigned beforehand is kept; otherwise the one on this object is used, and without
    // either the control has no tint.
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // Forgets the pointer, so the control does not come back pressed or highlighted when enabled
    // again.
    pressed_ = false;
    hovered_ = false;
    ApplyTint();
}

void Selectable::SetInteractable(bool value) {
    interactable_ = value;
    // hovered_ is kept, so a control made interactable again under the pointer shows its highlight
    // at once.
    if (!value) pressed_ = false;
    ApplyTint();
}

// The control's own flag and every group visited must allow it; a single refusal is enough.
bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    bool interactable = true;
    groups_.ForEach(gameObject(),
                    [&](const CanvasGroup& g) { interactable = interactable && g.interactable; });
    return interactable;
}

// The order is the priority: disabled hides a press, and a press hides the highlight.
Selectable::State Selectable::state() const {
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

// Writes only stateTint, leaving the rest of the graphic alone. Safe to repeat, since the tint is
// set and not multiplied.
void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (state()) {
        case State::Normal:
            g->stateTint = colors.normalColor;
            break;
        case State::Highlighted:
            g->stateTint = colors.highlightedColor;
            break;
        case State::Pressed:
            g->stateTint = colors.pressedColor;
            break;
        case State::Disabled:
            g->stateTint = colors.disabledColor;
            break;
    }
}

// Groups can change interactivity without telling the control, so the tint is refreshed late
// in every frame.
void Selectable::LateUpdate() {
    ApplyTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    ApplyTint();
}
void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    ApplyTint();
}
void Selectable::OnPointerDown(PointerEventData&) {
    // A press counts only while interactable, but a release always clears it, so pressed_ cannot
    // stick when the control is disabled in between.
    if (IsInteractable()) pressed_ = true;
    ApplyTint();
}
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

}  // namespace kolvant
