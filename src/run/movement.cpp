/*
 * Moves a transform back and forth along one axis between two bounds. SetPlatformMovementData asks
 * the director whether the piece moves in this layout and, if so, stores its bounds and speed.
 * Update then advances it frame by frame, once the linked piece has finished sliding in, and turns
 * it round at either bound.
 */
#include "run/movement.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"

namespace kolvant {

void Movement::SetPlatformMovementData(float minMove, float maxMove) {
    Gameplay* director = Gameplay::Instance();
    if (!director || !director->GetMoveProbability(isPlatform)) {
        Move = false;
        return;
    }
    MoveDir = MoveDirection::XDir;
    Move = true;
    minMovePos = minMove;
    maxMovePos = maxMove;
    const float t = director->GetSpeedProbability(isPlatform);
    // Runs from 1 to maxMoveSpeed: with the default maximum of 3, a t of 0.5 gives 1 + 2 * 0.5 =
    // 2.
    minMoveSpeed = 1.0f + (maxMoveSpeed - 1.0f) * t;
}

void Movement::Update() {
    if (!Move || !platform || !platform->doneAnimation) return;
    // A paused run and its countdown hold the pieces as they hold the brick: a piece moving on
    // would strike the held brick, which would die under the pause panel.
    if (const Gameplay* director = Gameplay::Instance(); director && director->controller) {
        const GameState state = director->controller->_gameState;
        if (state == GameState::GamePaused || state == GameState::GameTimer) return;
    }
    // The negated comparison is also true for NaN, so zero, negative, NaN and infinite speeds all
    // end in the reset.
    if (!(minMoveSpeed > 0.0f) || !std::isfinite(minMoveSpeed)) {
        Log::Error("Invalid minMoveSpeed: {0}. Resetting to 1.", minMoveSpeed);
        minMoveSpeed = 1.0f;
    }
    if (!std::isfinite(minMovePos) || !std::isfinite(maxMovePos)) {
        Log::Error("Invalid movement bounds! minMovePos: {0}, maxMovePos: {1}", minMovePos,
                   maxMovePos);
        return;
    }
    Vector3 position = transform().position();
    float& coordinate = MoveDir == MoveDirection::XDir ? position.x : position.y;
    coordinate += Time::deltaTime() * minMoveSpeed * static_cast<float>(direction);
    if (coordinate > maxMovePos || coordinate < minMovePos) {
        // Turning and clamping go together: with a maximum of 2, a step to 2.03 is put back to 2
        // and the next step leads inwards. Left outside, the piece could turn again on the next
        // frame and stick there.
        direction = -direction;
        // Written as max-then-min so inverted bounds still give a number.
        coordinate = std::fmin(std::fmax(coordinate, minMovePos), maxMovePos);
    }
    if (std::isnan(position.x) || std::isnan(position.y) || std::isnan(position.z)) {
        Log::Error("NaN detected in position update for {0}: ({1}, {2}, {3})", gameObject().name(),
                   position.x, position.y, position.z);
        return;
    }
    transform().SetPosition(position);
}

}  // namespace kolvant
