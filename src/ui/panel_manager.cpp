/*
 * Turns a requested screen state into active and inactive panel objects, records it in
 * selectedPanel and then announces it through currentPanel. Requests by name are parsed and passed
 * on to SetSceneState, which does the actual change. The back key, read every frame, goes to the
 * topmost closable item first and otherwise acts on selectedPanel.
 */
#include "ui/panel_manager.h"

#include <array>
#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/input/input.h"
#include "run/static_strings.h"
#include "ui/back_key_close.h"
#include "ui/warning.h"

namespace kolvant {

namespace {
// The position in this table is the numeric value of the PanelTypes entry, since both conversions
// below cast between the two. A new or moved enum entry needs the same change here.
constexpr std::array<const char*, 6> kPanelNames = {"Menu", "Profile",  "Settings",
                                                    "Game", "Tutorial", "Leaderboard"};
}

std::optional<PanelTypes> ParsePanelType(std::string_view name) {
    for (size_t i = 0; i < kPanelNames.size(); ++i)
        if (name == kPanelNames[i]) return static_cast<PanelTypes>(i);
    return std::nullopt;
}

const char* PanelTypeName(PanelTypes type) {
    const auto i = static_cast<size_t>(type);
    // A value outside the table gives an empty string, not a null pointer.
    return i < kPanelNames.size() ? kPanelNames[i] : "";
}

void PanelManager::Awake() {
    if (!ClaimInstance(this)) return;
    ScreenStates::SetCurrent(this);
    ScreenFlow::SetCurrent(this);
}

void PanelManager::OnDestroy() {
    ReleaseInstance(this);
}

void PanelManager::SetCanvasState(const std::string& state) {
    std::optional<PanelTypes> type = ParsePanelType(state);
    // The warning covers both an unknown name and a known state that SetSceneState could not carry
    // out.
    if (!type || !SetSceneState(*type))
        Log::Warning(
            "Invalid Scene State name, Please match the string value with the scene state name_{}",
            state);
}

void PanelManager::PlaceScreen(size_t index, GameObject& screen) {
    if (index >= _panels.size()) return;
    // Placing the same object again must not destroy it, hence the comparison.
    if (GameObject* standIn = _panels[index].get(); standIn && standIn != &screen)
        Object::Destroy(*standIn);
    screen.SetActive(false);
    _panels[index] = &screen;
}

bool PanelManager::SetPanel(size_t index, bool active) {
    // An index past the list and an empty slot both count as failure, which SetSceneState passes
    // on to its caller.
    if (index >= _panels.size() || !_panels[index]) return false;
    _panels[index]->SetActive(active);
    return true;
}

bool PanelManager::SetSceneState(PanelTypes canvas) {
    // Panel indexes are not enum values: Leaderboard is 5 in the name table but uses panel 3,
    // while Game is 3 and uses panels 4 and 5. Profile, Settings and Leaderboard switch on their
    // own panel and hide nothing.
    switch (canvas) {
        case PanelTypes::Menu:
            if (cameraReset) cameraReset->ResetCameraOnMenu();
            if (!SetPanel(0, true)) return false;
            // The menu is the one state that clears the other panels, so every slot must be
            // filled; the first empty one ends the change before the state is recorded or
            // announced.
            for (size_t i = 1; i < _panels.size(); ++i)
                if (!SetPanel(i, false)) return false;
            if (ratePanel) ratePanel->ShowRatePanel();
            break;
        case PanelTypes::Profile:
            if (!SetPanel(1, true)) return false;
            break;
        case PanelTypes::Settings:
            if (!SetPanel(2, true)) return false;
            break;
        case PanelTypes::Game:
            if (!SetPanel(0, false) || !SetPanel(4, true) || !SetPanel(5, true)) return false;
            break;
        // Tutorial touches no panel; it is only recorded and announced.
        case PanelTypes::Tutorial:
            break;
        case PanelTypes::Leaderboard:
            if (!SetPanel(3, true)) return false;
            break;
        default:
            return false;
    }
    // Recorded before the announcement, so a listener that reads selectedPanel already sees the
    // new state.
    selectedPanel = canvas;
    if (currentPanel.HasHandlers()) {
        // A listener that fails must not take the screen change with it.
        try {
            currentPanel.Invoke(canvas);
        } catch (const std::exception&) {
            // The panels and selectedPanel keep the new state; false only reports the listener's
            // exception.
            return false;
        }
    }
    return true;
}

void PanelManager::SetObjectState(GameObject* canvas, bool state) {
    if (canvas) canvas->SetActive(state);
}

void PanelManager::QuitGame() {
    if (QuitPanel) QuitPanel->UpdatePrompt(StaticStrings::QuitGame, WarningType::Quit);
}

void PanelManager::Update() {
    if (!Input::backKeyDown()) return;
    // A dialog or screen on top takes the key first; only the bare menu and run go on below.
    if (BackKeyClose* top = BackKeyClose::Topmost()) {
        top->Back();
        return;
    }
    if (selectedPanel == PanelTypes::Menu && QuitPanel) {
        GameObject& dialog = QuitPanel->gameObject();
        const bool wasActive = dialog.activeSelf();
        dialog.SetActive(!wasActive);
        // Opening goes through the prompt; closing hides at once, without the animation.
        if (!wasActive) QuitGame();
    }
    if (selectedPanel == PanelTypes::Game && ExitPanel) ExitPanel->PanelStatus(0);
}

}  // namespace kolvant
