/*
 * Scales the element from the size and position saved in Awake, so repeated Apply calls do not add
 * up.
 */
#include "ui/ui_scaler.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "ui/panel_pop_up.h"

namespace kolvant {

void UIScaler::Awake() {
    scale_ = transform().localScale();
    position_ = RectTransform::Ensure(gameObject()).anchoredPosition();
    Apply();
}

void UIScaler::Apply() {
    RectTransform& rt = RectTransform::Ensure(gameObject());
    const float aspect = ScreenAspect();
    if (aspect < baseAspect) {
        // For a 9:18 screen k is 0.5 / 0.5625, about 0.89, applied to the size and, if asked, the
        // position.
        const float k = aspect / baseAspect;
        transform().SetLocalScale(scale_ * (multiplier * k));
        if (adjustPosition) rt.SetAnchoredPosition(position_ * k);
    } else {
        transform().SetLocalScale(scale_);
        if (adjustPosition) rt.SetAnchoredPosition(position_);
    }
}

}  // namespace kolvant
