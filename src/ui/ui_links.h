// How the screens reach components they do not own: the run director's camera reset, the
// rating prompt, the pause panel and the game manager's account reset. Each is a small
// interface held through a Link; ScreenCallbacks implements all of them with plain functions
// for components that live below this layer.
#pragma once

#include "run/run_links.h"

namespace kolvant {

/// What showing the main menu asks of the run director.
class MenuCameraReset {
public:
    /// Disables the virtual camera and puts both cameras back at the start.
    virtual void ResetCameraOnMenu() = 0;

protected:
    ~MenuCameraReset() = default;
};

/// The rating prompt.
class RatePromptDisplay {
public:
    /// Shows the prompt when it is due.
    virtual void ShowRatePanel() = 0;

protected:
    ~RatePromptDisplay() = default;
};

/// The pause panel as the back key sees it.
class PausePanelToggle {
public:
    /// 0: the sound page, 1: the jump-tuning page; closes the panel when it is open.
    virtual void PanelStatus(int type) = 0;

protected:
    ~PausePanelToggle() = default;
};

/// The game manager's reset of the player's results (sign-out and account deletion).
class AccountReset {
public:
    virtual void LogOutUser(bool deleteAccount) = 0;

protected:
    ~AccountReset() = default;
};

}  // namespace kolvant
