// Scales a dialog up when it opens and down when it closes, smaller on screens narrower
// than 9:16.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "run/run_links.h"

namespace kolvant {

class GameObject;
class Transform;

class PanelPopUp : public Behaviour, public PopUpPanel {
public:
    using Callback = PopUpPanel::Callback;

    /// Whose local scale is animated; this object's transform when not set.
    Ref<Transform> panelTransform;
    /// The closed and open scales (set in the scene; adjusted to the screen when created).
    Vector3 OriginalScale{0, 0, 0};
    Vector3 NewScale{1, 1, 1};
    float animationTime = 0.3f;
    /// Play the panel sound when popping up.
    bool defaulPanelPopup = true;
    /// Added to both scales after the aspect adjustment.
    Vector3 scaleOffset{0, 0, 0};
    Vector3 initialOriginalScale{0, 0, 0};
    Vector3 initialNewScale{1, 1, 1};
    float aspectScaleFactor = 1.0f;
    bool avoidAspectScaling = false;

    void PopUp(Callback OnPoped = {}) override;
    /// Scales back down; the callback (every caller gives one) hides the dialog.
    void Disable(Callback OnDisabled = {}) override;
    void AdjustScaleFactor();
    void ApplyScaleImmediately();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    TweenHandle scale_;
};

/// Scales `popup` down, then hides `object`; hides it at once when there is no pop-up.
void PopDownAndHide(const Ref<PanelPopUp>& popup, GameObject& object);

/// Width over height of the screen, and the factor that fits a 9:16 layout into it.
float ScreenAspect();
float NarrowScreenFactor(float aspect, float baseAspect = 0.5625f);

}  // namespace kolvant
