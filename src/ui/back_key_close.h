// Marks a dialog or screen that the back key closes. While its object is active, the back key
// goes to the topmost of them (in draw order) before the screen state's own meaning.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class Button;

class BackKeyClose : public Behaviour {
public:
    /// Pressed by the back key, as a tap would press it.
    Ref<Button> closeButton;
    /// Run instead of pressing `closeButton` when set.
    std::function<void()> onBack;

    /// What the back key does here. With neither a button nor a handler the key is only taken,
    /// so a dialog that cannot be closed keeps it from whatever lies beneath.
    void Back();

    /// The active one drawn last (the canvases' order, then the order of the tree), or null.
    static BackKeyClose* Topmost();
};

/// Adds the marker to `dialog`; the back key then presses `closeButton`.
BackKeyClose& CloseOnBack(GameObject& dialog, Button* closeButton);
/// Adds the marker to `dialog`; the back key then runs `onBack` (empty: the key is only taken).
BackKeyClose& CloseOnBack(GameObject& dialog, std::function<void()> onBack);

}  // namespace kolvant
