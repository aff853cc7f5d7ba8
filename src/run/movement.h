// Slides a row's gap carrier or an orb back and forth between two bounds once its piece has
// slid into place; whether it moves and how fast follows the run director's difficulty curves.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/game_enums.h"

namespace kolvant {

class Platform;

class Movement : public Behaviour {
public:
    /// The piece whose slide-in must finish before this mover runs.
    Ref<Platform> platform;
    /// A gap carrier (true) or an orb (false): selects the difficulty curves.
    bool isPlatform = true;
    MoveDirection MoveDir = MoveDirection::XDir;
    bool Move = false;
    /// The current speed, world units per second of game time.
    float minMoveSpeed = 0.5f;
    /// The speed at the top of the difficulty curve.
    float maxMoveSpeed = 3.0f;
    /// Bounds along the axis, world coordinates.
    float minMovePos = 0.0f;
    float maxMovePos = 0.0f;
    /// +1 or -1.
    int direction = 1;

    void SetPlatformMovementData(float minMove, float maxMove);

protected:
    void Update() override;
};

}  // namespace kolvant
