// Tweens of UI elements on the generic tween runtime; each tween's target is the component,
// so killing that component's tweens (or destroying it) stops them.
#pragma once

#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace kolvant {

TweenHandle DOAnchorPos(RectTransform& rt, Vector2 to, float duration);
TweenHandle DOAnchorPosX(RectTransform& rt, float to, float duration);
TweenHandle DOAnchorPosY(RectTransform& rt, float to, float duration);
TweenHandle DOSizeDelta(RectTransform& rt, Vector2 to, float duration);
/// The local scale of the rectangle's object.
TweenHandle DOScale(RectTransform& rt, const Vector3& to, float duration);
TweenHandle DOScale(RectTransform& rt, float to, float duration);
TweenHandle DOColor(Graphic& g, const Color& to, float duration);
TweenHandle DOFade(Graphic& g, float alpha, float duration);
TweenHandle DOFade(CanvasGroup& group, float alpha, float duration);
TweenHandle DOFillAmount(Image& image, float to, float duration);

}  // namespace kolvant
