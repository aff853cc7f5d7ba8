/*
 * Animates a dialog between a closed scale, OriginalScale, and an open one, NewScale. Awake fits
 * both to the screen's aspect, each enabling starts from the closed scale and pops up, and Disable
 * scales back down. One tween handle serves both directions, so a new animation replaces the
 * running one.
 */
#include "ui/panel_pop_up.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/screen.h"
#include "ui/ui_sound.h"

namespace kolvant {

float ScreenAspect() {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

float NarrowScreenFactor(float aspect, float baseAspect) {
    // A 1080 by 2400 screen has aspect 0.45, and 0.45 / 0.5625 gives 0.8. Wider screens keep 1, so
    // nothing is enlarged.
    return aspect < baseAspect ? aspect / baseAspect : 1.0f;
}

void PanelPopUp::Awake() {
    if (!panelTransform) panelTransform = &transform();
    // The scales as set in the scene are kept apart, so that calling AdjustScaleFactor again
    // starts from them and does not shrink the result twice.
    initialOriginalScale = OriginalScale;
    initialNewScale = NewScale;
    AdjustScaleFactor();
    ApplyScaleImmediately();
}

void PanelPopUp::OnEnable() {
    ApplyScaleImmediately();
    PopUp();
}

void PanelPopUp::OnDisable() {
    scale_.Kill();
    if (panelTransform) scale_ = DOScale(*panelTransform, OriginalScale, -1.0f);
}

void PanelPopUp::AdjustScaleFactor() {
    if (avoidAspectScaling) return;
    aspectScaleFactor = NarrowScreenFactor(ScreenAspect());
    // With factor 0.8 and offset 0.1, a closed scale of 0 becomes 0.1 and an open scale of 1
    // becomes 0.9.
    OriginalScale = initialOriginalScale * aspectScaleFactor + scaleOffset;
    NewScale = initialNewScale * aspectScaleFactor + scaleOffset;
}

void PanelPopUp::ApplyScaleImmediately() {
    if (panelTransform) panelTransform->SetLocalScale(OriginalScale);
}

void PanelPopUp::PopUp(Callback OnPoped) {
    if (defaulPanelPopup) PlayUISound(SoundChannel::Panel, "Panel");
    if (!panelTransform) return;
    // The newer animation wins: a close still running would otherwise end on a hidden dialog.
    scale_.Kill();
    scale_ = DOScale(*panelTransform, NewScale, animationTime)
                 .SetEase(Ease::OutBack)
                 .OnComplete([OnPoped] {
                     if (OnPoped) OnPoped(true);
                 });
}

void PanelPopUp::Disable(Callback OnDisabled) {
    if (!panelTransform) return;
    scale_.Kill();
    scale_ = DOScale(*panelTransform, OriginalScale, animationTime)
                 .SetEase(Ease::InBack)
                 .OnComplete([OnDisabled] {
                     if (OnDisabled) OnDisabled(false);
                 });
}

void PopDownAndHide(const Ref<PanelPopUp>& popup, GameObject& object) {
    // The callback may run only after the animation, so it holds a reference and checks it before
    // hiding the object.
    Ref<GameObject> self(&object);
    auto hide = [self](bool) {
        if (self) self->SetActive(false);
    };
    if (popup)
        popup->Disable(hide);
    else
        hide(false);
}

}  // namespace kolvant
