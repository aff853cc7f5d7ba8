/*
 * Ties one tab button's colours to the open leaderboard tab: while enabled it listens to
 * LeaderboardManager::OnPanelOpen and compares the raised value with its ButtonIndex.
 */
#include "social/button_status.h"

#include "engine/core/game_object.h"
#include "social/leaderboard_manager.h"

namespace kolvant {

void ButtonStatus::Awake() {
    buttonRef = GetComponent<Button>();
    buttonImage = GetComponent<Image>();
    textRef = gameObject().GetComponentInChildren<Text>(true);
}

void ButtonStatus::OnEnable() {
    if (ForLeaderboard && !ForGameplay) {
        panelOpenHandle_ = LeaderboardManager::OnPanelOpen.Add(
            [this](int status) { OnLeaderboardPanelOpen(status); }, this);
    }
}

void ButtonStatus::OnDisable() {
    LeaderboardManager::OnPanelOpen.Remove(panelOpenHandle_);
    panelOpenHandle_ = 0;
}

// A button with ButtonIndex 1 takes its enabled colours when 1 is raised and the disabled ones for
// another value, so the raise that lights one tab also dims the one left.
void ButtonStatus::OnLeaderboardPanelOpen(int status) {
    const bool open = status == ButtonIndex;
    if (buttonImage) buttonImage->color = open ? ButtonEnableColor : ButtonDisabledColor;
    if (textRef) textRef->color = open ? textEnableColor : textDisabledColor;
}

void ButtonStatus::OnGetStatusEvent(bool status) {
    if (buttonRef) buttonRef->SetInteractable(status);
    if (textRef) textRef->color = status ? textEnableColor : textDisabledColor;
}

}  // namespace kolvant
