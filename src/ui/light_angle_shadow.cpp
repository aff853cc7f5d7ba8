/*
 * Reads the light angle from the source's material and moves the shadow the opposite way: angle 0
 * and distance 10 give (-10, 0).
 */
#include "ui/light_angle_shadow.h"

#include <cmath>

#include "engine/ui/rect_transform.h"
#include "ui/name_animate.h"

namespace kolvant {

void LightAngleShadow::LateUpdate() {
    if (!source || !shadow || !source->material) return;
    const float angle = source->material->GetFloat(NameAnimate::kLightAngle);
    shadow->SetAnchoredPosition({-std::cos(angle) * distance, -std::sin(angle) * distance});
}

}  // namespace kolvant
