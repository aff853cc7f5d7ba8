// An endless upward drift of a camera or backdrop: one pass to y = 360 takes moveSpeed
// seconds, then it starts over from the bottom.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace kolvant {

class CameraMove : public Behaviour {
public:
    /// Seconds one upward pass takes.
    float moveSpeed = 1.0f;
    Sequence cameraSequence;
    Vector2 startPosition{0, 0};

    /// true plays the drift, false pauses it.
    void UpdateCameraMove(bool status);

protected:
    void OnEnable() override;
    void OnDestroy() override;
};

}  // namespace kolvant
