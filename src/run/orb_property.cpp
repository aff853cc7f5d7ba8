/*
 * Gives the sprite renderer a clone of its shared material, or of the piece shader's default when
 * it has none, unless a material is already set.
 */
#include "run/orb_property.h"

#include "engine/render/sprite_renderer.h"
#include "run/piece_material.h"

namespace kolvant {

void OrbProperty::Awake() {
    if (!pulseMaterial && spriteRenderer) {
        pulseMaterial = spriteRenderer->sharedMaterial()
                            ? spriteRenderer->sharedMaterial()->Clone()
                            : Material::Default(PieceShader())->Clone();
        spriteRenderer->SetMaterial(pulseMaterial);
    }
    ColorId = Shader::PropertyToID("_Color");
    glowColorId = Shader::PropertyToID("_GlowColor");
}

}  // namespace kolvant
