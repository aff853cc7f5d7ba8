// Pulses its object's scale up and back, over and over, while shown.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace kolvant {

class Blink : public Behaviour {
public:
    float upScaleFactor = 2.0f;
    float duration = 0.5f;
    Vector3 originalScale{1, 1, 1};

    void ResetOriginalValues() { originalScale = transform().localScale(); }

protected:
    void Awake() override { ResetOriginalValues(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    TweenHandle pulse_;
};

}  // namespace kolvant
