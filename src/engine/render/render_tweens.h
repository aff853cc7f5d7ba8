// Colour and fade tweens of sprites and texts, on top of the generic value tween.
#pragma once

#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/tween/tween.h"

namespace kolvant {

TweenHandle DOColor(SpriteRenderer& sprite, const Color& to, float duration);
/// Alpha only; the colour stays.
TweenHandle DOFade(SpriteRenderer& sprite, float toAlpha, float duration);
TweenHandle DOColor(Text& text, const Color& to, float duration);
TweenHandle DOFade(Text& text, float toAlpha, float duration);
/// A float of the renderer's property block (read, set, written back on every step).
TweenHandle DOFloat(Renderer& renderer, int propertyId, float to, float duration);

}  // namespace kolvant
