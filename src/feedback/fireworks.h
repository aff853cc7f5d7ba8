// Two firework bursts just outside the left and right screen edges, fired after a delay when a
// run sets a new best.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class ParticleSystem;
class Camera;

class Fireworks : public Behaviour {
public:
    /// The particle systems of the direct children, in child order.
    std::vector<Ref<ParticleSystem>> fireworksPS;
    Ref<Camera> mainCamera;
    /// World units beyond the screen edge.
    float screenOffset = 0.375f;

    /// Fires every system after `time` seconds of game time.
    void PlayFireworks(float time);

protected:
    void Awake() override;

private:
    Routine FireAfter(float time);
    /// Each system's own start alpha, which calm effects soften.
    std::vector<float> fullAlpha_;
};

}  // namespace kolvant
