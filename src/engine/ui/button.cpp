// Button clicks.
#include "engine/ui/button.h"

namespace kolvant {

// Goes through Press(), so pointer and code clicks pass the same checks.
void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace kolvant
