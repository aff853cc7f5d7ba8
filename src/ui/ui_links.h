// How the screens reach the rating prompt above them, held through a Link (run/link.h). What they
// ask of the layers below (the run director's camera reset, the pause panel, the game manager's
// account reset) is an interface of that layer, which its component implements.
#pragma once

#include "run/run_links.h"

namespace kolvant {

/// The rating prompt.
class RatePromptDisplay {
public:
    /// Shows the prompt when it is due.
    virtual void ShowRatePanel() = 0;

protected:
    ~RatePromptDisplay() = default;
};

}  // namespace kolvant
