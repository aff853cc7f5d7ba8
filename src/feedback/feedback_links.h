// How the pause panel, the resume countdown and the results panel reach the screen widgets and
// the game manager above them: each is a small interface held through a Link. FeedbackCallbacks
// implements them with plain functions, so the scene can bind the widgets of the layer above.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "run/run_links.h"

namespace kolvant {

/// A dialog that scales up to open and down to close.
class PopUpPanel {
public:
    /// Plays the opening animation; `onPoped` (may be empty) runs when it ends.
    virtual void PopUp(std::function<void(bool)> onPoped) = 0;
    /// Plays the closing animation; `onDisabled` (may be empty) runs when it ends.
    virtual void Disable(std::function<void(bool)> onDisabled) = 0;

protected:
    ~PopUpPanel() = default;
};

/// A text that changes with its pop animation.
class AnimatedText {
public:
    /// Sets `value` with no delay, colour change or callback.
    virtual void TextAnimation(const std::string& value) = 0;

protected:
    ~AnimatedText() = default;
};

/// The game manager's vibration switch.
class VibrationSwitch {
public:
    virtual void SetCanVibrate(bool on) = 0;

protected:
    ~VibrationSwitch() = default;
};

class FeedbackCallbacks : public Behaviour,
                          public PopUpPanel,
                          public AnimatedText,
                          public VibrationSwitch {
public:
    std::function<void(std::function<void(bool)>)> popUp;
    std::function<void(std::function<void(bool)>)> disable;
    std::function<void(const std::string&)> textAnimation;
    std::function<void(bool)> setCanVibrate;

    // With nothing bound, an animation ends at once so the flow that waits on it goes on.
    void PopUp(std::function<void(bool)> onPoped) override {
        if (popUp)
            popUp(std::move(onPoped));
        else if (onPoped)
            onPoped(true);
    }
    void Disable(std::function<void(bool)> onDisabled) override {
        if (disable)
            disable(std::move(onDisabled));
        else if (onDisabled)
            onDisabled(false);
    }
    void TextAnimation(const std::string& value) override {
        if (textAnimation) textAnimation(value);
    }
    void SetCanVibrate(bool on) override {
        if (setCanVibrate) setCanVibrate(on);
    }
};

}  // namespace kolvant
