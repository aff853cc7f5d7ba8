// The run's part of the game scene, built in code: the main camera with the walls and the
// backdrop under it, the follow rig, the brick, the run director with its pool of rows built
// from the row prefab, the two colour pools, the post-processing volume and the lights.
// Components of the layers above the run are attached to what this returns.
#pragma once

#include <vector>

#include "engine/core/prefab.h"
#include "run/color_property.h"

namespace kolvant {

class BrickController;
class Camera;
class FollowCamera;
class Gameplay;
class GameObject;
class Light2D;
class PlatformManager;
class SpriteRenderer;
class Volume;
class Walls;

struct PlayArea {
    Camera* camera = nullptr;
    FollowCamera* rig = nullptr;
    BrickController* brick = nullptr;
    /// Empty child of the brick where the shield is attached.
    GameObject* shieldAnchor = nullptr;
    Gameplay* gameplay = nullptr;
    GameObject* postProcess = nullptr;
    Volume* volume = nullptr;
    SpriteRenderer* background = nullptr;
    std::vector<Light2D*> lights;
    std::vector<Walls*> walls;
};

/// Physics categories of the play area: the brick meets everything; pieces meet the brick and
/// the trigger lines; rows meet only the lines.
namespace PlayLayers {
inline constexpr uint16_t Brick = 0x0001;
inline constexpr uint16_t SolidWall = 0x0002;
inline constexpr uint16_t Line = 0x0004;
inline constexpr uint16_t Piece = 0x0008;
inline constexpr uint16_t Row = 0x0010;
}  // namespace PlayLayers

/// The row prefab: side pieces on a gap carrier, a score trigger, a colour wall, two orbs with
/// their movers, and the row's own recycle trigger.
Prefab<PlatformManager> RowPrefab();

/// The colour pools: six bright colours for Normal mode and four for Color mode, told apart
/// under the common colour-vision deficiencies.
std::vector<ColorProperty> NormalModeColors();
std::vector<ColorProperty> ColorModeColors();

/// Builds the play area in the active scene. The brick waits in Idle; call
/// Gameplay::SetGameplayMode to start a run.
PlayArea BuildPlayArea();

}  // namespace kolvant
