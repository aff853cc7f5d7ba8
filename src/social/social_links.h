// How the boards and the profile panel reach the screens above them: the screen flow here, and the
// run's PopUpPanel for their dialogs. Each is a small interface held through a Link (run/link.h);
// the screens of the layer above implement them.
#pragma once

#include <functional>
#include <string>

#include "engine/core/event.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

/// The screen flow: the state names it applies and the change it announces after each.
class ScreenFlow : public CurrentSlot<ScreenFlow> {
public:
    virtual void SetCanvasState(const std::string& state) = 0;

    /// Raised by the screen flow after every state change, with the new state.
    inline static Event<PanelTypes> currentPanel;

protected:
    ~ScreenFlow() = default;
};

}  // namespace kolvant
