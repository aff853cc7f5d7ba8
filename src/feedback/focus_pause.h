// Pauses a run in play when the player leaves the game (another window takes the focus, the
// window is minimised, a phone sends the game to the background): the pause panel opens as the
// back key would open it, and waits there for the player's return.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace kolvant {

class InGameSetting;

class FocusPause : public Behaviour {
public:
    /// The pause panel; its brick says whether a run is in play.
    Ref<InGameSetting> pausePanel;

    /// The brick climbs or counts down to resume, and the pause panel is closed.
    bool RunInPlay() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnFocusChanged(bool focused);

    EventHandle focusHandler_ = 0;
};

}  // namespace kolvant
