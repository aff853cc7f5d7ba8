// 2D lights and shadow casters. Lit materials take the global light as their ambient and add
// every point light in range; unlit materials ignore lights.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

class Light2D : public Component {
public:
    enum class LightType { Global, Point };
    LightType lightType = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    /// Point lights reach this far (world units), fading smoothly to nothing.
    float pointLightOuterRadius = 5;
    float radius() const { return pointLightOuterRadius; }
    void SetRadius(float r) { pointLightOuterRadius = r; }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// A sprite that casts a soft shadow away from each enabled point light it is in range of.
class ShadowCaster2D : public Component {
public:
    bool castsShadows = true;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kolvant
