// Textures the look needs, generated at start (no art files ship with the game).
#pragma once

#include <cstdint>

#include "engine/render/texture.h"

namespace kolvant {

/// The night backdrop: a vertical gradient from `bottom` to `top` with a scattering of stars.
/// Repeats vertically without a seam, so it can scroll forever.
TexturePtr GenerateStarField(int width, int height, Color bottom, Color top, uint32_t seed = 7);

}  // namespace kolvant
