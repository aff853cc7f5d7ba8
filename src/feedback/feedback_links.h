// How the pause panel, the resume countdown and the results panel reach the screen widgets and
// the game manager above them: each is a small interface held through a Link (run/link.h); their
// dialogs' pop-up is the run's PopUpPanel. FeedbackCallbacks implements the two below with plain
// functions, so the scene can bind the widgets of the layer above.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "run/run_links.h"

namespace kolvant {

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

class FeedbackCallbacks : public Behaviour, public AnimatedText, public VibrationSwitch {
public:
    std::function<void(const std::string&)> textAnimation;
    std::function<void(bool)> setCanVibrate;

    void TextAnimation(const std::string& value) override {
        if (textAnimation) textAnimation(value);
    }
    void SetCanVibrate(bool on) override {
        if (setCanVibrate) setCanVibrate(on);
    }
};

}  // namespace kolvant
