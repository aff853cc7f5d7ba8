#include "feedback/parallax_controller.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace kolvant {

void ParallaxController::Start() {
    if (Camera* main = Camera::main()) {
        cam = &main->transform();
        lastCamY = cam->position().y;
    }
    if (Renderer* renderer = GetComponent<Renderer>()) {
        renderer_ = renderer;
        renderer->material();  // gives the renderer its own copy to scroll
        mat = renderer->sharedMaterial();
    }
}

void ParallaxController::LateUpdate() {
    if (!cam) return;
    FollowDrawnMaterial();
    const float y = cam->position().y;
    const float dy = y - lastCamY;
    if (dy > 0 && mat) {
        const Vector2 offset = mat->mainTextureOffset();
        mat->SetMainTextureOffset({0.0f, offset.y - dy * moveSpeed});
    }
    lastCamY = y;
}

void ParallaxController::FollowDrawnMaterial() {
    if (!renderer_ || !renderer_->sharedMaterial() || renderer_->sharedMaterial() == mat) return;
    // The swapped-in material is shared (the level's lit or unlit one): scroll a copy of it,
    // from where the old copy stood, so the stars neither jump nor stop.
    const Vector2 offset = mat ? mat->mainTextureOffset() : Vector2{0, 0};
    renderer_->material();
    mat = renderer_->sharedMaterial();
    mat->SetMainTextureOffset(offset);
}

}  // namespace kolvant
