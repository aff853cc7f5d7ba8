// Scene data of the in-run panels, in the menu's look: the pause panel with its sound and jump
// pages, the resume countdown, the end-of-run panel, and a jump-tuning button for the HUD.
//
// The pop-up animations, the countdown's text animation and the vibration switch belong to the
// layers above, and the scene links them: a pop-up on each dialog (pauseDialog, endDialog), a
// text animation on the countdown's number (timerText), the game manager's vibration switch.
#pragma once

#include <vector>

#include "engine/render/sprite.h"

namespace kolvant {

class Transform;
class GameObject;
class Text;
class Button;
class Image;
class BrickController;
class CriticalJump;
class RisingWall;
class Fireworks;
class InGameSetting;
class ResumeTimer;
class EndPanel;

struct PausePanelsSetup {
    BrickController* brick = nullptr;
    CriticalJump* shield = nullptr;
    RisingWall* lava = nullptr;
    Fireworks* fireworks = nullptr;
    /// Where the tuning button goes (the in-run HUD); none when null.
    Transform* hud = nullptr;
    /// Index 0 audible, 1 muted; index 0 on, 1 off. May be empty.
    std::vector<SpritePtr> musicIcons;
    std::vector<SpritePtr> soundIcons;
    std::vector<SpritePtr> vibrationIcons;
};

struct PausePanels {
    InGameSetting* settings = nullptr;
    ResumeTimer* timer = nullptr;
    EndPanel* end = nullptr;
    /// The dialogs that scale in and out, and the countdown's number.
    GameObject* pauseDialog = nullptr;
    GameObject* endDialog = nullptr;
    Text* timerText = nullptr;
    Button* tuneButton = nullptr;
    Button* resumeButton = nullptr;
    Button* exitButton = nullptr;
    Button* playAgainButton = nullptr;
    Button* menuButton = nullptr;
};

/// Call inside the scene's build scope, after the brick and the shield exist; the brick's
/// pause link is set here.
PausePanels BuildPausePanels(Transform& canvas, const PausePanelsSetup& setup);

}  // namespace kolvant
