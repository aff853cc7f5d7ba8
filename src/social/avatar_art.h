// The pictures the boards and the profile use, drawn by our own code: 14 avatars (a round face
// per colour, each with its own eyes and mouth) and the medals of ranks 1 to 3.
#pragma once

#include <vector>

#include "engine/render/sprite.h"

namespace kolvant {

/// Avatars 0..13; the same list serves every screen (made once per process).
const std::vector<SpritePtr>& GenerateAvatars();
/// Gold, silver and bronze medals with one, two and three pips (told apart without colour).
const std::vector<SpritePtr>& GenerateRankIcons();

}  // namespace kolvant
