#include "feedback/resume_timer.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "run/brick_controller.h"
#include "run/run_tape.h"

namespace kolvant {

void ResumeTimer::Start() {
    Ref<ResumeTimer> self(this);
    statusHandler_ = BrickController::GameStatus.Add([self](GameState state) {
        if (self) self->OnGameStatus(state);
    });
}

void ResumeTimer::OnDestroy() {
    if (statusHandler_) BrickController::GameStatus.Remove(statusHandler_);
    statusHandler_ = 0;
}

void ResumeTimer::OnGameStatus(GameState state) {
    // The countdown runs only while the brick waits on it: a pause stops it, and so does a death
    // (the brick held in the countdown can still be struck) or a new run.
    if (state == GameState::GameTimer)
        StartTimer(true);
    else if (startTimer || state == GameState::GamePaused)
        StartTimer(false);
}

void ResumeTimer::StartTimer(bool status) {
    if (TimerPanel) TimerPanel->SetActive(status);
    startTimer = status;
    currentTime = static_cast<float>(maxWaitingTime);
}

void ResumeTimer::Update() {
    if (!startTimer || currentTime <= 0) return;
    // Game time: the pause has already put the time scale back to 1.
    currentTime -= Time::deltaTime();
    const int shown = static_cast<int>(std::ceil(currentTime));
    if (shown != lastDisplayedTime) {
        ShowNumber(shown);
        lastDisplayedTime = shown;
    }
    const float total = maxWaitingTime > 0 ? static_cast<float>(maxWaitingTime) : 1.0f;
    if (TimerBar) TimerBar->SetFillAmount(currentTime / total);
    if (currentTime <= 0) {
        ShowNumber(0);
        if (TimerBar) TimerBar->SetFillAmount(0);
        startTimer = false;
        if (TimerPanel) TimerPanel->SetActive(false);
        Log::Info("Game Resume");
        // A replayed run resumes where its record says, not a second time from here.
        if (brick && !RunTape::Replaying()) brick->UpdateBrickState(GameState::GameResume);
    }
}

void ResumeTimer::ShowNumber(int value) {
    if (AnimatedText* text = timerText.get()) text->TextAnimation(std::to_string(value));
}

}  // namespace kolvant
