// The settings dialog's icons, drawn by code: music and sound, each audible and muted, and the
// vibration icon on and off.
#pragma once

#include <vector>

#include "engine/render/sprite.h"

namespace kolvant {

/// Index 0 audible, 1 muted (made once per process).
const std::vector<SpritePtr>& MusicIconSprites();
const std::vector<SpritePtr>& SoundIconSprites();
/// Index 0 on, 1 off.
const std::vector<SpritePtr>& VibrationIconSprites();

}  // namespace kolvant
