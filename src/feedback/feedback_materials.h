// The looks of the run's feedback: the shield gauge and bubble, the lava wave, the multiplier
// trail and the colour-wall border. Each kind is registered on first use.
#pragma once

#include "engine/render/material_kind.h"

namespace kolvant {

/// The shield gauge and bubble: "_RadialClip2" cuts the ring clockwise, "_FadeAmount"
/// dissolves it, with an outline of "_OutlineColor" × "_OutlineGlow".
ShaderKind GaugeShader();
/// The lava wave: a bright band of "_Glow" along its crest.
ShaderKind LavaShader();
/// The multiplier trail: "_ColorRampLuminosity" heats it, "_OverlayBlend" brightens its core.
ShaderKind FlameTrailShader();
/// The colour-wall border: a glow of "_GlowColor" and a vertical gradient from
/// "_GradBotLeftCol" to "_GradTopLeftCol".
ShaderKind BorderShader();
/// Registers all of them (before the first frame, so the renderer builds its shader once).
void RegisterFeedbackMaterials();

}  // namespace kolvant
