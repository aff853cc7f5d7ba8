#include "feedback/parallax_controller.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"

namespace kolvant {

namespace {
// Read and written by id: the scroll runs every frame, the name's lookup need not.
int TextureStId() {
    static const int id = Shader::PropertyToID("_MainTex_ST");
    return id;
}
}  // namespace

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
        const Vector4 st = mat->properties().GetVector(TextureStId(), {1, 1, 0, 0});
        mat->SetVector(TextureStId(), {st.x, st.y, 0.0f, st.w - dy * moveSpeed});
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
