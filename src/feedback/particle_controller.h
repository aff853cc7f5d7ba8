// Puffs of dust from a sliding platform piece, one every dustFormationPeriod seconds until
// the piece's slide-in is nearly over.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class ParticleSystem;
class Platform;

class ParticleController : public Behaviour {
public:
    Ref<ParticleSystem> particles;
    /// Seconds between puffs, in [0, 0.2].
    float dustFormationPeriod = 0.1f;
    float counter = 0;
    Ref<Platform> parentPlatform;

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace kolvant
