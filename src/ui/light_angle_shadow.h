// Places a shadow copy of the title opposite the light that the title's material sweeps, so
// the sweep shows on texts, which have no lighting of their own.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class NameAnimate;
class RectTransform;

class LightAngleShadow : public Behaviour {
public:
    /// Whose material carries the light angle.
    Ref<NameAnimate> source;
    /// The shadow copy; its anchored position is set every frame.
    Ref<RectTransform> shadow;
    /// How far the shadow falls from the title, in canvas units.
    float distance = 10.0f;

protected:
    void LateUpdate() override;
};

}  // namespace kolvant
