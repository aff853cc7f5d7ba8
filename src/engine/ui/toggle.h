// An on/off switch: a click flips isOn; onValueChanged fires when the value changes.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace kolvant {

class Toggle final : public Selectable {
public:
    /// Shown while on (a check mark or a knob's lit state); may be null.
    Ref<Graphic> graphic;
    /// A knob that slides between two anchored positions with the value; may be null.
    Ref<RectTransform> knob;
    Vector2 knobOnPosition{0, 0}, knobOffPosition{0, 0};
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
