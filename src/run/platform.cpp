#include "run/platform.h"

#include "engine/core/game_object.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"

namespace kolvant {

namespace {
const Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);
}

Platform::Platform() { tickInterval = 0.1f; }

void Platform::Awake() {
    if (!slowMo) slowMo = Link<ShieldState>::FromInterface(GameObject::FindObjectOfType<ShieldState>(true));
}

void Platform::UpdatePlatformStatus(bool status) { gameObject().SetActive(status); }

void Platform::UpdateColor(const Color& color) {
    Color_1 = color;
    if (spriteRenderer) spriteRenderer->color = color;
}

void Platform::UpdateTriggerState(bool trigger) {
    if (boxCollider) boxCollider->SetIsTrigger(trigger);
    if (rigidBody) rigidBody->SetBodyType(trigger ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

void Platform::SetOrbProperties(const Color& color, float glow, float outGlow, float warp) {
    if (!spriteRenderer) return;
    static const int colorId = Shader::PropertyToID("_Color");
    static const int glowId = Shader::PropertyToID("_Glow");
    static const int warpId = Shader::PropertyToID("_WarpStrength");
    static const int outlineColorId = Shader::PropertyToID("_OutlineColor");
    static const int outlineGlowId = Shader::PropertyToID("_OutlineGlow");
    MaterialPropertyBlock block;
    spriteRenderer->GetPropertyBlock(block);
    block.SetColor(colorId, color);
    block.SetFloat(glowId, glow);
    block.SetFloat(warpId, warp);
    block.SetColor(outlineColorId, color);
    block.SetFloat(outlineGlowId, outGlow);
    spriteRenderer->SetPropertyBlock(block);
}

Color Platform::ReturnOrbColor(bool status) {
    gameObject().SetActive(status);
    if (!status) {
        if (Platform* other = otherOrb.get()) {
            // The orb left behind turns into a grey obstacle.
            other->UpdateColor(kGrey);
            other->SetOrbProperties(Color::White(), 0.0f, 2.5f, 0.0f);
            other->platformType = PlatformType::Damage;
            if (other->grabMe) other->grabMe->SetActive(false);
            other->UpdateTriggerState(!(slowMo && slowMo->IsShieldActive()));
        }
        if (Platform* wall = colorWall.get()) {
            if (wall->colorAlert) wall->colorAlert->SetActive(false);
            wall->StopTimer();
        }
    }
    return spriteRenderer ? spriteRenderer->color : Color_1;
}

}  // namespace kolvant
