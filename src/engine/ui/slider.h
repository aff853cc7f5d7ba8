// A value between a minimum and a maximum, set by dragging or clicking along its track;
// onValueChanged fires only when the value actually changes.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace kolvant {

class Slider final : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    /// The fill grows from the track's start to the value; the handle sits at the value.
    /// Both are optional; the fill's parent is the track the pointer is measured against.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    /// Changing the range or whole-number snapping re-clamps the value (and notifies if it moved).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool v);

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    /// The value as a share of the range (0-1).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    bool HandlesDrag() const override { return true; }
    void OnPointerDown(PointerEventData&) override;
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override;

protected:
    void OnEnable() override;

private:
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& data);
    RectTransform* track() const;
    int axis() const {
        return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    }
    bool reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }

    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
    Vector2 handleGrabOffset_{0, 0};
};

}  // namespace kolvant
