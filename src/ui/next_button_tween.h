// Nudges a "next" button back and forth once a hint bubble has opened.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace kolvant {

class NextButtonTween : public Behaviour {
public:
    /// Along x; along y when clear.
    bool OnX = true;
    float animationTime = 1.0f;
    float moveDistance = 20.0f;
    /// Start at once instead of waiting for a bubble.
    bool ignoreInvoke = false;

    /// Back to where the nudging started, and still.
    void OnSlideChange(bool value);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void StartNudging();

    Vector3 restPosition_{0, 0, 0};
    TweenHandle loop_;
    EventHandle popped_ = 0;
};

}  // namespace kolvant
