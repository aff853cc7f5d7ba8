// Changes a text with a pop, a fade or a shake (countdowns, scores). Of calls made within one
// delay, only the latest animates.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "feedback/feedback_links.h"
#include "run/game_enums.h"

namespace kolvant {

class Text;

/// A colour as stored with 8 bits per channel.
Color To8Bit(const Color& c);

class TextAnimate : public Behaviour, public AnimatedText {
public:
    AnimationType animationType = AnimationType::Popup;
    float upScaleFactor = 1.3f;
    float animationDuration = 0.2f;
    /// Used when a call gives no colour.
    Color highlightColor = Color::White();
    Ref<Text> animatedText;
    Vector3 originalScale{1, 1, 1};
    Color originalColor = Color::White();

    /// Waits `delay` seconds (at least a frame), then sets `value` with the animation.
    /// Nothing happens on an inactive text.
    void TextAnimation(const std::string& value, float delay,
                       std::optional<Color> newColor = std::nullopt,
                       std::function<void(bool)> isCompleted = {});
    /// The countdown's way: at once, in the text's own colour.
    void TextAnimation(const std::string& value) override { TextAnimation(value, 0); }
    void ResetOriginalValues(const Color& color, const Vector3& scale);

protected:
    void Awake() override;

private:
    Routine Animate(std::string value, float delay, Color color,
                    std::function<void(bool)> isCompleted);
    void Run(const std::string& value, const Color& color,
             const std::function<void(bool)>& isCompleted);

    RoutineHandle waiting_;
};

}  // namespace kolvant
