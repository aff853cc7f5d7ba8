/*
 * Delays a text change, then applies it together with tweens on the text's colour and the object's
 * scale. TextAnimation settles the colour and starts the Animate coroutine, which waits and hands
 * over to Run, where the animation type picks the tweens. The completion callback travels along
 * and fires from the colour or alpha tween.
 */
#include "ui/text_animate.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/text.h"
#include "engine/tween/tween.h"

namespace kolvant {

// Clamps each channel to 0..1 and rounds it to the nearest of 255 steps: 0.5 becomes 127.5, rounds
// to 128 and comes back as about 0.502.
Color To8Bit(const Color& c) {
    auto q = [](float v) {
        return std::round(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f) / 255.0f;
    };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

namespace {

TweenHandle TextColor(Text& text, const Color& to, float duration) {
    Text* t = &text;
    return Tweens::To(
        t, [t] { return t->color; }, [t](const Color& c) { t->color = c; }, to, duration);
}

TweenHandle TextAlpha(Text& text, float to, float duration) {
    Text* t = &text;
    return Tweens::To(
        t, [t] { return t->color.a; }, [t](const float& a) { t->color.a = a; }, to, duration);
}

}  // namespace

void TextAnimate::Awake() {
    if (!animatedText) animatedText = GetComponent<Text>();
    originalScale = transform().localScale();
    if (animatedText) originalColor = To8Bit(animatedText->color);
}

void TextAnimate::ResetOriginalValues(const Color& color, const Vector3& scale) {
    originalColor = To8Bit(color);
    originalScale = scale;
}

void TextAnimate::TextAnimation(const std::string& value, float delay,
                                std::optional<Color> newColor,
                                std::function<void(bool)> isCompleted) {
    // Only the waiting call is dropped; an animation already under way runs on.
    StopCoroutine(waiting_);
    const Color color = newColor.value_or(highlightColor);
    // This check follows the stop above, so a call on an inactive object still cancels the waiting
    // one.
    if (!gameObject().activeInHierarchy()) return;
    waiting_ = StartCoroutine(Animate(value, delay, color, std::move(isCompleted)));
}

// The text and callback are taken by value because the coroutine outlives the caller's arguments.
Routine TextAnimate::Animate(std::string value, float delay, Color color,
                             std::function<void(bool)> isCompleted) {
    if (delay > 0) {
        WaitForSeconds wait(delay);
        co_await wait;
    } else {
        NextFrame next;
        co_await next;
    }
    Run(value, color, isCompleted);
}

void TextAnimate::Run(const std::string& value, const Color& color,
                      const std::function<void(bool)>& isCompleted) {
    if (!animatedText) return;
    Text& text = *animatedText;
    const float d = animationDuration;
    auto done = [isCompleted] {
        if (isCompleted) isCompleted(true);
    };
    switch (animationType) {
        case AnimationType::Popup: {
            Sequence s = Tweens::NewSequence(&transform());
            // With the default 0.2 s the object grows to 1.3 times its size in 0.1 s and returns
            // in the next 0.1 s, while the colour takes the full 0.2 s.
            s.Append(
                DOScale(transform(), originalScale * upScaleFactor, d / 2).SetEase(Ease::OutBack));
            s.Append(DOScale(transform(), originalScale, d / 2).SetEase(Ease::InBack));
            text.SetText(value);
            TextColor(text, color, d).OnComplete(done);
            break;
        }
        case AnimationType::FadeIn:
            text.SetText(value);
            // Alpha is set to 0 first because the tween runs from the text's current alpha; it
            // ends at 1 whatever alpha the colour had.
            text.color = color.WithAlpha(0);
            TextAlpha(text, 1, d).OnComplete(done);
            break;
        case AnimationType::FadeOut:
            text.SetText(value);
            text.color = color;
            TextAlpha(text, 0, d).OnComplete(done);
            break;
        case AnimationType::Shake:
            text.SetText(value);
            DOShakeScale(transform(), d, Vector3{0.3f, 0.3f, 0.3f}, 10, 90, true);
            TextColor(text, color, d).OnComplete(done);
            break;
    }
}

}  // namespace kolvant
