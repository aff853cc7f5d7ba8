// The GLSL of the renderer, assembled in one place: the version and precision lines, the
// constants shared with the C++ side (written from their C++ definitions), the helpers every
// material kind may use and the registered kinds' bodies. No GL here: only text.
#pragma once

#include <string>

#include "engine/render/material_kind.h"

namespace kolvant::shader_source {

/// Point lights a frame hands to the shaders; further ones are left out.
inline constexpr int kMaxPointLights = 8;

/// The vertex stage of world and screen quads, shared by every kind.
std::string QuadVertex();
/// The fragment stage of the program that draws `kind`: over the shared helpers, the body of
/// every kind that program draws, chosen by the quad's kind.
std::string QuadFragment(ShaderKind kind);
/// The fragment stage for quads of `kind` alone that are all unlit and, when `textured`, of the
/// texture shape with no fill and no pattern: the full program's arithmetic for such quads with
/// the rest folded away, so it draws them to the same pixels and the driver builds it sooner.
std::string PlainQuadFragment(ShaderKind kind, bool textured);
/// A triangle over the whole target, for the post-processing passes.
std::string FullscreenVertex();
/// One direction of the bloom's blur (the first one keeps only what passes the threshold).
std::string BloomFragment();
std::string CompositeFragment();
/// The finished frame, texel for texel, into the window.
std::string CopyFragment();

}  // namespace kolvant::shader_source
