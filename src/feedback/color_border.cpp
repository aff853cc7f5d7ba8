/*
 * Pushes one colour into the sprite, its shader properties and the particles' start colour. Awake
 * finds the components and property ids that UpdateDirectColor needs, and each enable applies the
 * stored colour again, which is when a colour set through SetChildColor shows.
 */
#include "feedback/color_border.h"

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace kolvant {

void ColorBorder::Awake() {
    if (!spriteRenderer) spriteRenderer = GetComponent<SpriteRenderer>();
    if (!particleSystem)
        particleSystem = gameObject().GetComponentInChildren<kolvant::ParticleSystem>(true);
    _propertyBlock = MaterialPropertyBlock();
    glowColorId = Shader::PropertyToID("_GlowColor");
    gradTopLeftId = Shader::PropertyToID("_GradTopLeftCol");
    gradBotLeftId = Shader::PropertyToID("_GradBotLeftCol");
}

GameObject* ColorBorder::BorderParticles() {
    return particleSystem ? &particleSystem->gameObject() : nullptr;
}

void ColorBorder::OnEnable() {
    UpdateDirectColor(outlineColr);
}

void ColorBorder::UpdateDirectColor(const Color& color) {
    // A direct recolour also switches the particle object back on if it had been turned off.
    if (particleSystem) particleSystem->gameObject().SetActive(true);
    outlineColr = color;
    if (spriteRenderer) {
        spriteRenderer->color = color;
        // The renderer's current block is read first, so properties other than these three keep
        // their values when it is written back.
        spriteRenderer->GetPropertyBlock(_propertyBlock);
        _propertyBlock.SetColor(glowColorId, color);
        _propertyBlock.SetColor(gradTopLeftId, color);
        // The gradient fades out towards the bottom.
        _propertyBlock.SetColor(gradBotLeftId, color.WithAlpha(0));
        spriteRenderer->SetPropertyBlock(_propertyBlock);
    }
    if (particleSystem) particleSystem->main.startColor = color;
}

}  // namespace kolvant
