/*
 * Places two particle systems beyond the screen's sides on Awake and plays the collected systems
 * after a delay. Without a main camera nothing is collected, and a later call plays nothing.
 */
#include "feedback/fireworks.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "feedback/comfort_options.h"

namespace kolvant {

void Fireworks::Awake() {
    mainCamera = Camera::main();
    if (!mainCamera) return;
    fireworksPS.clear();
    fullAlpha_.clear();
    for (GameObject* child : gameObject().Children())
        if (ParticleSystem* ps = child->GetComponent<ParticleSystem>()) {
            fireworksPS.emplace_back(ps);
            fullAlpha_.push_back(ps->main.startColor.a);
        }
    if (fireworksPS.size() >= 2) {
        // A size of 5 and an aspect of 0.5 give 5 × 0.5 + 0.375 = 2.875 units from the centre.
        const float edge = mainCamera->orthographicSize * mainCamera->aspect() + screenOffset;
        if (fireworksPS[0]) fireworksPS[0]->transform().SetPosition({-edge, 0, 0});
        if (fireworksPS[1]) fireworksPS[1]->transform().SetPosition({edge, 0, 0});
    }
}

void Fireworks::PlayFireworks(float time) {
    StartCoroutine(FireAfter(time));
}

Routine Fireworks::FireAfter(float time) {
    co_await WaitForSeconds(time);
    const float share = Comfort().calmEffects ? kCalmEffectShare : 1.0f;
    for (size_t i = 0; i < fireworksPS.size(); ++i) {
        ParticleSystem* ps = fireworksPS[i].get();
        if (!ps) continue;
        // Computed from the stored alpha each time, so calm effects do not soften it further with
        // every burst.
        if (i < fullAlpha_.size()) ps->main.startColor.a = fullAlpha_[i] * share;
        ps->Play();
    }
}

}  // namespace kolvant
