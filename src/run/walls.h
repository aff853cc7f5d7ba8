// A screen-edge wall or trigger line, placed once from the camera's size; the brick, rows and
// pieces tell them apart by type. The walls sit under the camera so they travel with the view.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/game_enums.h"

namespace kolvant {

class Camera;
class SpriteRenderer;

class Walls : public Behaviour {
public:
    WallType type = WallType::Top;
    static constexpr float SpriteConst = 0.5f;
    /// Height of the animation line above the camera's start.
    float animateTriggerPos = 11.0f;
    /// Taken when created.
    Ref<SpriteRenderer> spriteRenderer;
    Ref<Camera> mainCamera;

    /// Places the wall for the camera's current size and height.
    void PlaceWall();

protected:
    void Awake() override;
};

}  // namespace kolvant
