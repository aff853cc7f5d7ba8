// Shrinks an element (and draws it towards its anchor) on screens narrower than 9:16.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

class UIScaler : public Behaviour {
public:
    float baseAspect = 0.5625f;
    float multiplier = 1.0f;
    bool adjustPosition = true;

    void Apply();

protected:
    void Awake() override;
    void Start() override { Apply(); }

private:
    Vector3 scale_{1, 1, 1};
    Vector2 position_{0, 0};
};

}  // namespace kolvant
