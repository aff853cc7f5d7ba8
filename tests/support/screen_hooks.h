// A stand-in for what the screens ask of the layers around them (the run director's camera
// reset, the rating prompt, the pause panel, the game manager's account reset): each call runs
// the function a test sets.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "feedback/feedback_links.h"
#include "player/player_links.h"
#include "run/run_links.h"
#include "ui/ui_links.h"

namespace kolvant {

class ScreenHooks : public Behaviour,
                    public MenuCameraReset,
                    public RatePromptDisplay,
                    public PausePanelToggle,
                    public AccountReset {
public:
    std::function<void()> resetCameraOnMenu;
    std::function<void()> showRatePanel;
    std::function<void(int)> panelStatus;
    std::function<void(bool)> logOutUser;

    void ResetCameraOnMenu() override {
        if (resetCameraOnMenu) resetCameraOnMenu();
    }
    void ShowRatePanel() override {
        if (showRatePanel) showRatePanel();
    }
    void PanelStatus(int type) override {
        if (panelStatus) panelStatus(type);
    }
    void LogOutUser(bool deleteAccount) override {
        if (logOutUser) logOutUser(deleteAccount);
    }
};

}  // namespace kolvant
