#include "feedback/focus_pause.h"

#include "engine/core/application.h"
#include "feedback/in_game_setting.h"
#include "run/brick_controller.h"
#include "run/run_tape.h"

namespace kolvant {

bool FocusPause::RunInPlay() const {
    if (!pausePanel || pausePanel->paused || !pausePanel->brick) return false;
    switch (pausePanel->brick->_gameState) {
        case GameState::GameStart:
        case GameState::GameResume:
        case GameState::GameTimer:
            return true;
        // Idle has no run yet; a dying brick, an open pause panel or its closing animation
        // (still GamePaused) must not be toggled.
        default:
            return false;
    }
}

void FocusPause::OnEnable() {
    Ref<FocusPause> self(this);
    focusHandler_ = Application::focusChanged().Add([self](bool focused) {
        if (self) self->OnFocusChanged(focused);
    });
}

void FocusPause::OnDisable() {
    Application::focusChanged().Remove(focusHandler_);
    focusHandler_ = 0;
}

void FocusPause::OnFocusChanged(bool focused) {
    // A replayed run pauses only where its record does: the watcher's window has no say.
    if (!focused && !RunTape::Replaying() && RunInPlay()) pausePanel->PanelStatus(0);
}

}  // namespace kolvant
