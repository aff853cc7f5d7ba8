// The look of the platform pieces and orbs: a flat fill with a bright outline, a soft glow, a
// warp and the fill pattern.
#pragma once

#include "engine/render/material_kind.h"

namespace kolvant {

/// The pieces' material kind, registered on first use.
ShaderKind PieceShader();

}  // namespace kolvant
