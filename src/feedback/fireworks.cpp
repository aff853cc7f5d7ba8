#include "feedback/fireworks.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

namespace kolvant {

void Fireworks::Awake() {
    mainCamera = Camera::main();
    if (!mainCamera) return;
    fireworksPS.clear();
    for (GameObject* child : gameObject().Children())
        if (ParticleSystem* ps = child->GetComponent<ParticleSystem>()) fireworksPS.emplace_back(ps);
    if (fireworksPS.size() >= 2) {
        const float edge = mainCamera->orthographicSize * mainCamera->aspect() + screenOffset;
        if (fireworksPS[0]) fireworksPS[0]->transform().SetPosition({-edge, 0, 0});
        if (fireworksPS[1]) fireworksPS[1]->transform().SetPosition({edge, 0, 0});
    }
}

void Fireworks::PlayFireworks(float time) { StartCoroutine(FireAfter(time)); }

Routine Fireworks::FireAfter(float time) {
    co_await WaitForSeconds(time);
    for (const Ref<ParticleSystem>& ps : fireworksPS)
        if (ps) ps->Play();
}

}  // namespace kolvant
