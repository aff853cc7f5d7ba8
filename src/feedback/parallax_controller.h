// Scrolls the backdrop's texture as the main camera climbs; a falling camera leaves it still.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class Material;
class Renderer;

class ParallaxController : public Behaviour {
public:
    Ref<Transform> cam;
    float lastCamY = 0;
    /// This object's own material instance: the one its renderer draws.
    std::shared_ptr<Material> mat;
    /// Texture offset per world unit climbed, in [0.001, 1].
    float moveSpeed = 0.05f;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    /// Makes the renderer's material this object's own again when another component (the
    /// graphics level) has put a different one on it, carrying the scroll over.
    void FollowDrawnMaterial();

    Ref<Renderer> renderer_;
};

}  // namespace kolvant
