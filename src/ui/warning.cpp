/*
 * Keeps the kind of question asked in selectedWarning and acts on it when Yes is clicked.
 * UpdatePrompt sets the text and the kind together, ClickedYes picks the action, and account
 * actions go through LogOut.
 */
#include "ui/warning.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "player/game_manager.h"
#include "services/device.h"
#include "services/services.h"
#include "ui/panel_pop_up.h"
#include "ui/ui_sound.h"

namespace kolvant {

// Paired with OnDisable through the owner key, so reopening the dialog does not make one click act
// twice.
void Warning::OnEnable() {
    if (Yes) Yes->onClick.Add([this] { ClickedYes(); }, this);
}

void Warning::OnDisable() {
    // Only what this dialog added: the scene's own listeners on the button stay.
    if (Yes) Yes->onClick.RemoveAll(this);
}

void Warning::UpdatePrompt(const std::string& message, WarningType type) {
    gameObject().SetActive(true);
    if (Prompt) Prompt->SetText(message);
    selectedWarning = type;
    PlayUISound(SoundChannel::Warning, "Warning");
}

void Warning::ClickedYes() {
    switch (selectedWarning) {
        case WarningType::SignOut:
            LogOut(false);
            break;
        case WarningType::Delete:
            LogOut(true);
            ClickedNo();
            break;
        case WarningType::Quit:
            if (ServiceHub* hub = ServiceHub::Find())
                hub->device().Quit();
            else
                Application::Quit();
            break;
    }
}

// With neither a link nor a live manager, nothing happens.
void Warning::LogOut(bool deleteAccount) {
    if (gameManager)
        gameManager->LogOutUser(deleteAccount);
    else if (GameManager* manager = GameManager::Instance())
        manager->LogOutUser(deleteAccount);
}

void Warning::ClickedNo() {
    // The pop-up panel gets the deactivation as a callback; without a panel the object is switched
    // off at once.
    if (warningPanel)
        warningPanel->Disable([this](bool value) { DisablePanel(value); });
    else
        DisablePanel(false);
}

void Warning::DisablePanel(bool /*value*/) {
    gameObject().SetActive(false);
}

}  // namespace kolvant
