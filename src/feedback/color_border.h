// The glowing border of a colour wall: sprite, glow and gradient colours and its particles,
// all in the wall's current colour.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/shader.h"
#include "run/run_links.h"

namespace kolvant {

class SpriteRenderer;
class ParticleSystem;

class ColorBorder : public Behaviour, public WallBorder {
public:
    /// This object's sprite when the scene leaves it unset.
    Ref<SpriteRenderer> spriteRenderer;
    MaterialPropertyBlock _propertyBlock;
    /// The first particle system below this object when the scene leaves it unset.
    Ref<kolvant::ParticleSystem> particleSystem;
    int glowColorId = 0, gradTopLeftId = 0, gradBotLeftId = 0;
    /// The colour applied at the next enable.
    Color outlineColr = Color::White();

    void UpdateDirectColor(const Color& color) override;
    /// Only stores the colour for the next enable.
    void SetChildColor(const Color& color) override { outlineColr = color; }
    SpriteRenderer* BorderSprite() override { return spriteRenderer.get(); }
    GameObject* BorderParticles() override;

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace kolvant
