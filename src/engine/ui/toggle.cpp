// Toggle state.
#include "engine/ui/toggle.h"

#include "engine/core/game_object.h"

namespace kolvant {

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Brings the graphic and knob in line with the starting value, since Set skips an unchanged
    // one.
    UpdateGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    isOn_ = value;
    // Updated before the event, so listeners see the graphic and knob already matching the value.
    UpdateGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateGraphic() {
    if (graphic) graphic->SetEnabled(isOn_);
    if (knob) knob->SetAnchoredPosition(isOn_ ? knobOnPosition : knobOffPosition);
}

}  // namespace kolvant
