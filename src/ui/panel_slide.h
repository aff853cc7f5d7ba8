// Slides a panel in from a screen edge and out again.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "run/game_enums.h"

namespace kolvant {

class RectTransform;

class PanelSlide : public Behaviour {
public:
    using Callback = std::function<void(bool)>;

    /// Whose anchored position moves; the panel's own rectangle when not set.
    Ref<RectTransform> panelTransform;
    /// The edge of the first off-screen placement.
    SlideDirection slideDirection = SlideDirection::Right;
    float animationTime = 0.3f;
    bool playSoundOnOpen = true;
    bool startOffScreen = true;
    Vector2 onScreenPosition{0, 0};
    Vector2 offScreenPosition{0, 0};

    /// Activates the panel and slides it from wherever it is to its place; onCompleted(true).
    void SlideIn(Callback onCompleted = {},
                 SlideDirection overrideDirection = SlideDirection::Right);
    /// Slides it off towards the direction; onCompleted(false). The callback ends the panel.
    void SlideOut(Callback onCompleted = {},
                  SlideDirection overrideDirection = SlideDirection::Right);
    void BackButton();
    void GotoMenu(bool value);
    void CalculateOffScreenPosition(SlideDirection direction);
    void ApplyOffScreenPosition();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    TweenHandle slide_;
    /// The running slide is a slide-out.
    bool leaving_ = false;
};

}  // namespace kolvant
