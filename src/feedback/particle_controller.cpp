/*
 * Adds up frame time and plays the particle system once the period has passed, unless the platform
 * has stopped its particles.
 */
#include "feedback/particle_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "run/platform.h"

namespace kolvant {

void ParticleController::Awake() {
    if (!parentPlatform) parentPlatform = GetComponent<Platform>();
}

void ParticleController::Update() {
    counter += Time::deltaTime();
    const bool stopped = parentPlatform && parentPlatform->stopParticles;
    // The counter keeps growing while stopped, so once it is past the period, clearing the flag
    // brings a puff on the next Update.
    if (counter > dustFormationPeriod && !stopped) {
        if (particles) particles->Play();
        counter = 0;
    }
}

}  // namespace kolvant
