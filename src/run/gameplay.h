// The run director: starts, restarts and ends runs, and holds the scene references other
// components reach through it. One per game scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/game_enums.h"

namespace kolvant {

class Gameplay : public Behaviour {
public:
    static Gameplay* Instance() { return instance_.get(); }

    /// The post-processing volume, shown during play.
    Ref<GameObject> PostProcess;

    GameMode gameMode = GameMode::Color;
    /// Revives left in the current run.
    int currentLives = 0;
    int CurrentScore = 0;
    /// Where the camera rig keeps the brick, as a fraction of the screen height from the top.
    float cameraScreenY = 0.6f;

    void UpdatePostProcessState(bool value);
    void UpdateCameraState(float value) { cameraScreenY = value; }
    /// The end of the brick's game-over sequence.
    void CheckGameOver();
    /// false: the damaging and colour pieces of every row, active or not, become solid bodies
    /// (the shielded brick bounces off them); true: triggers again.
    void UpadatePlatformTriggers(bool trigger);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    inline static Ref<Gameplay> instance_;
};

}  // namespace kolvant
