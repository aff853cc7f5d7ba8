// Plain-function stand-ins for the screens' links, for components that cannot implement this
// layer's interfaces themselves (the run director, the pause panel, the game manager): the
// scene sets the functions and points the links here.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "ui/ui_links.h"

namespace kolvant {

class ScreenCallbacks : public Behaviour,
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
