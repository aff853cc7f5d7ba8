// UI tweens.
#include "engine/ui/ui_tweens.h"

#include "engine/core/game_object.h"

namespace kolvant {

// The lambdas keep a bare pointer to the rectangle, so they are valid only while it lives. Passing
// that same pointer as the target ties the tween to the object it writes to.
TweenHandle DOAnchorPos(RectTransform& rt, Vector2 to, float duration) {
    RectTransform* p = &rt;
    return Tweens::To(
        p, std::function<Vector2()>([p] { return p->anchoredPosition(); }),
        std::function<void(const Vector2&)>([p](const Vector2& v) { p->SetAnchoredPosition(v); }),
        to, duration);
}

// The setter reads y afresh at each step and writes it back unchanged, so an x tween and a y tween
// can run on one rectangle together. With y at 30, a step to x = 12 writes (12, 30).
TweenHandle DOAnchorPosX(RectTransform& rt, float to, float duration) {
    RectTransform* p = &rt;
    return Tweens::To(p, std::function<float()>([p] { return p->anchoredPosition().x; }),
                      std::function<void(const float&)>([p](const float& v) {
                          p->SetAnchoredPosition({v, p->anchoredPosition().y});
                      }),
                      to, duration);
}

// Mirror of the x version: the current x is reread at each step, never remembered from the start.
TweenHandle DOAnchorPosY(RectTransform& rt, float to, float duration) {
    RectTransform* p = &rt;
    return Tweens::To(p, std::function<float()>([p] { return p->anchoredPosition().y; }),
                      std::function<void(const float&)>([p](const float& v) {
                          p->SetAnchoredPosition({p->anchoredPosition().x, v});
                      }),
                      to, duration);
}

TweenHandle DOSizeDelta(RectTransform& rt, Vector2 to, float duration) {
    RectTransform* p = &rt;
    return Tweens::To(
        p, std::function<Vector2()>([p] { return p->sizeDelta(); }),
        std::function<void(const Vector2&)>([p](const Vector2& v) { p->SetSizeDelta(v); }), to,
        duration);
}

// The value lives on the transform, but the tween is keyed to the rectangle, so a kill by target
// has to name the rectangle.
TweenHandle DOScale(RectTransform& rt, const Vector3& to, float duration) {
    RectTransform* p = &rt;
    return Tweens::To(p, std::function<Vector3()>([p] { return p->transform().localScale(); }),
                      std::function<void(const Vector3&)>(
                          [p](const Vector3& v) { p->transform().SetLocalScale(v); }),
                      to, duration);
}

// One factor for all three axes: 1.2 becomes (1.2, 1.2, 1.2), z included.
TweenHandle DOScale(RectTransform& rt, float to, float duration) {
    return DOScale(rt, Vector3(to, to, to), duration);
}

// Writes all four channels, alpha included, so it competes with a DOFade running on the same
// graphic.
TweenHandle DOColor(Graphic& g, const Color& to, float duration) {
    Graphic* p = &g;
    return Tweens::To(p, std::function<Color()>([p] { return p->color; }),
                      std::function<void(const Color&)>([p](const Color& c) { p->color = c; }), to,
                      duration);
}

// Touches only alpha; red, green and blue keep whatever value they have at each step.
TweenHandle DOFade(Graphic& g, float alpha, float duration) {
    Graphic* p = &g;
    return Tweens::To(p, std::function<float()>([p] { return p->color.a; }),
                      std::function<void(const float&)>([p](const float& a) { p->color.a = a; }),
                      alpha, duration);
}

// Fades the group's own alpha and leaves the colours of the graphics below it untouched.
TweenHandle DOFade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* p = &group;
    return Tweens::To(p, std::function<float()>([p] { return p->alpha; }),
                      std::function<void(const float&)>([p](const float& a) { p->alpha = a; }),
                      alpha, duration);
}

// The end value is clamped before the tween starts, so a request for 1.5 eases towards 1 over the
// whole duration instead of heading past full.
TweenHandle DOFillAmount(Image& image, float to, float duration) {
    Image* p = &image;
    return Tweens::To(
        p, std::function<float()>([p] { return p->fillAmount(); }),
        std::function<void(const float&)>([p](const float& v) { p->SetFillAmount(v); }),
        Mathf::Clamp01(to), duration);
}

}  // namespace kolvant
