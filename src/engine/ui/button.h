// A pressable control: onClick when released over itself while interactable.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace kolvant {

class Button final : public Selectable {
public:
    Event<> onClick;

    void OnPointerClick(PointerEventData&) override;
    /// Clicks as a tap would, if interactable (for keys and tests).
    void Press();
};

}  // namespace kolvant
