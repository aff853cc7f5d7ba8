#include "scenes/run_recorder.h"

#include "run/brick_controller.h"
#include "run/gameplay.h"

namespace kolvant {

void RunRecorder::OnEnable() {
    // Room for a long session's scores, so game overs do not grow the list.
    if (scores.capacity() < 1024) scores.reserve(1024);
    statusHandle_ = BrickController::GameStatus.Add(
        [this](GameState state) {
            if (state == GameState::GameOver) ++deaths;
        },
        this);
}

void RunRecorder::OnDisable() {
    BrickController::GameStatus.Remove(statusHandle_);
    statusHandle_ = 0;
}

void RunRecorder::UpdateWatchPanel(bool status) {
    if (status) ++revivesOffered;
    if (offer) offer->UpdateWatchPanel(status);
}

void RunRecorder::OnEndGameResult(int score, GameMode mode, int bestMultiplier) {
    ++runs;
    scores.push_back(score);
    if (results) {
        results->OnEndGameResult(score, mode, bestMultiplier);
    } else {
        // Without a results panel the player is taken back to the menu, to play again from there.
        if (ScreenStates* screens = ScreenStates::Current()) screens->SetCanvasState("Menu");
        if (MusicPlayer* music = MusicPlayer::Current()) music->SetMusic(0, 1.5f);
        if (Gameplay* director = Gameplay::Instance(); director && director->gameName)
            director->gameName->SetLogoVisible(true);
    }
    RunEnded.Invoke(score);
}

}  // namespace kolvant
