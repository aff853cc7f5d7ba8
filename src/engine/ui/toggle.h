// An on/off switch: a click flips isOn; onValueChanged fires when the value changes.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace kolvant {

class Toggle final : public Selectable {
public:
    /// Shown while on (a check mark or a knob's lit state); may be null.
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    void OnPointerClick(PointerEventData&) override;

protected:
    void OnEnable() override;

private:
    void Set(bool value, bool notify);
    void UpdateGraphic();
    bool isOn_ = true;
};

}  // namespace kolvant
