// Slider value, snapping and pointer handling.
#include "engine/ui/slider.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace kolvant {

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // Sorting the ends lets a range with the minimum above the maximum work too.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = Mathf::Clamp(v, lo, hi);
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    if (wholeNumbers_) v = Mathf::RoundToEven(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    float clamped = ClampValue(v);
    // Compared after clamping and rounding, so dragging within one whole-number step neither
    // redraws nor notifies.
    if (clamped == value_) return;
    value_ = clamped;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
    if (v == minValue_) return;
    minValue_ = v;
    Set(value_, true);
    // Needed even when the value stays, because its share of the range moves: 5 in 0 to 10 sits at
    // 0.5, but at 0.25 once the maximum is 20.
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range has no share to compute, so the slider rests at its start.
    if (minValue_ == maxValue_) return 0;
    return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(t)));
}

// The fill's parent comes first, then the handle's, then this object. The result is null when the
// chosen parent has no RectTransform, which UpdateFromPointer checks.
RectTransform* Slider::track() const {
    if (fillRect) {
        if (GameObject* p = fillRect->gameObject().Parent()) return RectTransform::Of(*p);
    }
    if (handleRect) {
        if (GameObject* p = handleRect->gameObject().Parent()) return RectTransform::Of(*p);
    }
    return &rectTransform();
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    const int a = axis();
    if (fillRect) {
        Vector2 mn = fillRect->anchorMin(), mx = fillRect->anchorMax();
        // Only the anchors along the slider's axis change. Reversed at t = 0.25, the fill spans
        // 0.75 to 1 and the handle sits at 0.75.
        if (reversed()) {
            mn[a] = 1 - t;
            mx[a] = 1;
        } else {
            mn[a] = 0;
            mx[a] = t;
        }
        fillRect->SetAnchors(mn, mx);
    }
    if (handleRect) {
        Vector2 mn = handleRect->anchorMin(), mx = handleRect->anchorMax();
        mn[a] = mx[a] = reversed() ? 1 - t : t;
        handleRect->SetAnchors(mn, mx);
    }
}

void Slider::UpdateFromPointer(const PointerEventData& data) {
    RectTransform* tr = track();
    Vector2 local;
    if (!tr || !tr->ScreenToLocal(data.position, local)) return;
    local -= handleGrabOffset_;
    Rect r = tr->rect();
    const int a = axis();
    if (r.size()[a] <= 0) return;
    // On a track 200 long with a centred pivot, r.min is -100, so a pointer at 50 gives 150 / 200
    // = 0.75, or 0.25 when reversed.
    float t = Mathf::Clamp01((local[a] - r.min()[a]) / r.size()[a]);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable()) return;
    // Clears the offset of an earlier grab, which would otherwise shift a press on the track.
    handleGrabOffset_ = {0, 0};
    // Grabbing the handle keeps it under the finger; a press elsewhere jumps to the press.
    Vector2 local;
    if (handleRect && handleRect->ScreenToLocal(data.position, local) &&
        handleRect->rect().Contains(local)) {
        handleGrabOffset_ = local - handleRect->rect().center();
        // Pressing the handle leaves the value alone until the pointer is dragged.
        return;
    }
    UpdateFromPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
    // Checked on each move, so a control disabled during a drag stops following the pointer.
    if (IsInteractable()) UpdateFromPointer(data);
}

}  // namespace kolvant
