// Scene data of the run's feedback: builds the shield, the trail and its label, the lava, the
// slow-motion look and the camera shake onto the play area's objects, in the game's look, and
// links them to the brick. Also the small per-piece effects the row template uses.
#pragma once

#include "engine/core/math.h"
#include "run/palette.h"

namespace kolvant {

class GameObject;
class Transform;
class RectTransform;
class BrickController;
class CriticalJump;
class TrailMultiplier;
class RisingWall;
class VisualFeedback;
class CameraShake;
class Counting;
class ParticleController;
class ColorBorder;
class Fireworks;

/// The play area's objects the feedback attaches to; any may be null, which leaves that part out.
struct RunFeedbackAnchors {
    BrickController* brick = nullptr;
    /// The bottom wall: a sliced sprite laid on its side (its x is the height) with a trigger.
    GameObject* bottomWall = nullptr;
    /// The camera rig's object.
    GameObject* virtualCamera = nullptr;
    /// The object holding the post-processing volume.
    GameObject* postProcess = nullptr;
    /// The in-run HUD rectangle on the canvas: the score and multiplier labels go here.
    RectTransform* hud = nullptr;
};

struct RunFeedback {
    CriticalJump* shield = nullptr;
    TrailMultiplier* trail = nullptr;
    RisingWall* lava = nullptr;
    VisualFeedback* look = nullptr;
    CameraShake* shake = nullptr;
    /// The run director's score display.
    Counting* score = nullptr;
};

namespace feedback_look {
inline constexpr Color kNormalAccent = Palette::skyBlue;
inline constexpr Color kColorAccent = Palette::orange;
inline constexpr Color kLava = Color::FromBytes(0xE8, 0x3A, 0x1E);
inline constexpr Color kLavaWave = Color::FromBytes(0xFF, 0x9A, 0x3A);
inline constexpr Color kDimText = Palette::dimText;
}  // namespace feedback_look

/// Call inside the scene's build scope, after the brick and the walls exist.
RunFeedback BuildRunFeedback(const RunFeedbackAnchors& anchors);
/// Dust puffs on a sliding piece.
ParticleController& AddDust(GameObject& piece);
/// The glowing border and particles of a colour wall of `size` world units.
ColorBorder& AddColorBorder(GameObject& colourWall, Vector2 size);
/// Two firework systems, placed off the screen edges when created.
Fireworks& BuildFireworks(Transform* parent);

}  // namespace kolvant
