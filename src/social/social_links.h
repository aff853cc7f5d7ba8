// How the boards and the profile panel reach the screens above them: the screen flow and the
// pop-up animators. Each is a small interface held
// through a Link (null once its object is gone); the screens of the layer above implement them.
#pragma once

#include <functional>
#include <string>

#include "engine/core/event.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

/// The screen flow: the state names it applies and the change it announces after each.
class ScreenFlow {
public:
    virtual void SetCanvasState(const std::string& state) = 0;

    /// Raised by the screen flow after every state change, with the new state.
    inline static Event<PanelTypes> currentPanel;

    static ScreenFlow* Current() { return current_.get(); }
    static void SetCurrent(Link<ScreenFlow> flow) { current_ = flow; }

protected:
    ~ScreenFlow() = default;

private:
    inline static Link<ScreenFlow> current_;
};

/// A dialog that scales up to open and down to close.
class PopUpAnimator {
public:
    /// Plays the closing animation; `onDisabled` (may be empty) gets false when it ends.
    virtual void Disable(std::function<void(bool)> onDisabled) = 0;

protected:
    ~PopUpAnimator() = default;
};

}  // namespace kolvant
