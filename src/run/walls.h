// A screen-edge wall or trigger line; the brick, rows and pieces tell them apart by type.
#pragma once

#include "engine/core/component.h"
#include "run/game_enums.h"

namespace kolvant {

class Walls : public Behaviour {
public:
    WallType type = WallType::Top;
    static constexpr float SpriteConst = 0.5f;
    /// Height of the animation line above the camera's start.
    float animateTriggerPos = 11.0f;
};

}  // namespace kolvant
