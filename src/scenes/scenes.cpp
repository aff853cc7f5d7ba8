#include "scenes/scenes.h"

#include "engine/core/scene.h"
#include "feedback/feedback_materials.h"
#include "player/game_scene.h"
#include "run/piece_material.h"

namespace kolvant {

void RegisterScenes(SceneManager& scenes, const SceneOptions& options) {
    // The game's looks are declared before the first frame, so the renderer builds its shader
    // while the start-up screen shows, not when the game scene opens.
    PieceShader();
    RegisterFeedbackMaterials();
    scenes.Register(kStartupSceneIndex, "Startup", [](Scene&) { BuildStartupScene(); });
    scenes.Register(kGameSceneIndex, "Game", [options](Scene&) { BuildGameScene(options); });
}

}  // namespace kolvant
