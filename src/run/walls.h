// A screen-edge wall or trigger line, placed once from the camera's size; the brick, rows and
// pieces tell them apart by type. The walls sit under the camera so they travel with the view.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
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
    /// After the window changed size: the side walls move to the play column's new edges and
    /// the lines across the view take its new width; heights stay where they are.
    void FitWidth();

protected:
    void Awake() override;
    void Update() override;

private:
    struct Placement {
        Vector2 position;
        Vector2 size;
    };
    Placement Layout() const;
    void ApplySize(Vector2 size);
    void KeepPlayerInside();

    float fittedAspect_ = 0.0f;
    /// The wall's local x less its world x when placed.
    float localShiftX_ = 0.0f;
};

}  // namespace kolvant
