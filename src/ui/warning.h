// The yes/no confirmation dialog for quitting, signing out and resetting the player's data.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "player/player_links.h"
#include "run/game_enums.h"
#include "ui/ui_links.h"

namespace kolvant {

class Button;
class Text;
class PanelPopUp;

class Warning : public Behaviour {
public:
    Ref<Text> Prompt;
    Ref<Button> Yes;
    Ref<PanelPopUp> warningPanel;
    /// Sign-out and deletion go here; to the live game manager when not set.
    Link<AccountReset> gameManager;

    WarningType selectedWarning = WarningType::SignOut;

    /// Opens the dialog (it pops up by itself) with the question and its kind.
    void UpdatePrompt(const std::string& message, WarningType type);
    void ClickedYes();
    void ClickedNo();
    void DisablePanel(bool value);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void LogOut(bool deleteAccount);
};

}  // namespace kolvant
