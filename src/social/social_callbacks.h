// A plain-function stand-in for this folder's screen flow, for the panel manager above, which
// cannot implement it itself: the scene sets the function and points the link here.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "social/social_links.h"

namespace kolvant {

/// Becomes the current screen flow while enabled, and passes the screen flow's own change
/// event on to ScreenFlow::currentPanel.
class ScreenFlowCallbacks : public Behaviour, public ScreenFlow {
public:
    std::function<void(const std::string&)> setCanvasState;
    /// The event the screen flow raises after every change (set before this is enabled).
    Event<PanelTypes>* source = nullptr;

    void SetCanvasState(const std::string& state) override {
        if (setCanvasState) setCanvasState(state);
    }

protected:
    void OnEnable() override {
        ScreenFlow::SetCurrent(this);
        if (source)
            handle_ = source->Add([](PanelTypes p) { ScreenFlow::currentPanel.Invoke(p); }, this);
    }
    void OnDisable() override {
        if (source) source->Remove(handle_);
        handle_ = 0;
        if (ScreenFlow::Current() == this) ScreenFlow::SetCurrent(nullptr);
    }

private:
    EventHandle handle_ = 0;
};

}  // namespace kolvant
