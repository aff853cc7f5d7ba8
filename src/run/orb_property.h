// Gives an orb's sprite a material of its own, so one orb's glow never changes another's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/shader.h"

namespace kolvant {

class SpriteRenderer;

class OrbProperty : public Behaviour {
public:
    Ref<SpriteRenderer> spriteRenderer;
    /// The orb's own material; made from the renderer's when not set.
    MaterialPtr pulseMaterial;
    int glowColorId = 0;
    int ColorId = 0;

protected:
    void Awake() override;
};

}  // namespace kolvant
