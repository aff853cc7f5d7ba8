// Makes its object bob up and grow a little, then sink back, forever while shown.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace kolvant {

class StarAnimation : public Behaviour {
public:
    float scaleFactor = 1.1f;
    float moveOffset = 0.4f;
    float duration = 0.6f;
    Vector3 originalScale{1, 1, 1};
    Vector3 originalLocalPosition{0, 0, 0};

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    TweenHandle loop_;
};

}  // namespace kolvant
