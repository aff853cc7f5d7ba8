// Typed tweens of the drawing components.
#include "engine/render/render_tweens.h"

namespace kolvant {

// The target's address, a getter, a setter, the end value and the duration go to Tweens::To, as in
// the other tweens here. The setter writes all four channels, so the alpha of `to` replaces the
// sprite's own.
TweenHandle DOColor(SpriteRenderer& sprite, const Color& to, float duration) {
    SpriteRenderer* s = &sprite;  // the tween dies with its target, so the pointer stays valid
    return Tweens::To(s, std::function<Color()>([s] { return s->color; }),
                      std::function<void(const Color&)>([s](const Color& c) { s->color = c; }), to,
                      duration);
}

// Getter and setter touch only color.a, so red, green and blue can be changed by other code while
// the fade runs. A DOColor on the same sprite writes alpha too, and the two would overwrite each
// other.
TweenHandle DOFade(SpriteRenderer& sprite, float toAlpha, float duration) {
    SpriteRenderer* s = &sprite;
    return Tweens::To(s, std::function<float()>([s] { return s->color.a; }),
                      std::function<void(const float&)>([s](const float& a) { s->color.a = a; }),
                      toAlpha, duration);
}

TweenHandle DOColor(Text& text, const Color& to, float duration) {
    Text* t = &text;
    return Tweens::To(t, std::function<Color()>([t] { return t->color; }),
                      std::function<void(const Color&)>([t](const Color& c) { t->color = c; }), to,
                      duration);
}

// As for sprites, only the alpha is read and written.
TweenHandle DOFade(Text& text, float toAlpha, float duration) {
    Text* t = &text;
    return Tweens::To(t, std::function<float()>([t] { return t->color.a; }),
                      std::function<void(const float&)>([t](const float& a) { t->color.a = a; }),
                      toAlpha, duration);
}

// The lambdas hold propertyId by value, since they outlive this call.
TweenHandle DOFloat(Renderer& renderer, int propertyId, float to, float duration) {
    Renderer* r = &renderer;
    return Tweens::To(r,
                      std::function<float()>([r, propertyId] { return r->GetFloat(propertyId); }),
                      std::function<void(const float&)>(
                          [r, propertyId](const float& v) { r->SetBlockFloat(propertyId, v); }),
                      to, duration);
}

}  // namespace kolvant
