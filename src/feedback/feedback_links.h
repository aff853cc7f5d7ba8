// What the layers above ask of the in-run panels (the back key pausing a run), and what the
// countdown asks of the screens' text animation; held through a Link (run/link.h). The panels'
// pop-up and the vibration switch are the run's PopUpPanel and VibrationSwitch.
#pragma once

#include <string>

#include "run/run_links.h"

namespace kolvant {

/// The pause panel as the back key sees it.
class PausePanelToggle {
public:
    /// 0: the sound page, 1: the jump-tuning page; closes the panel when it is open.
    virtual void PanelStatus(int type) = 0;

protected:
    ~PausePanelToggle() = default;
};

/// A text that changes with its pop animation.
class AnimatedText {
public:
    /// Sets `value` with no delay, colour change or callback.
    virtual void TextAnimation(const std::string& value) = 0;

protected:
    ~AnimatedText() = default;
};

}  // namespace kolvant
