// The scene the app shows until the game's scenes are built: the look of a run (backdrop,
// rows of pieces, orbs, the brick with its trail and shield, lava, texts, a panel).
#pragma once

namespace kolvant {

void BuildShowcaseScene();

}  // namespace kolvant
