/*
 * Runs the loading overlay: StartLoading shows it and starts the timeout, FailLoading leaves it up
 * with a message and close button, and hiding it through UpdateLoadingPanel lets OnDisable reset
 * the state.
 */
#include "social/leaderboard_loader.h"

#include "engine/core/time.h"

namespace kolvant {

void LeaderboardLoader::StartLoading(const std::string& text) {
    if (isFetching) return;
    gameObject().SetActive(true);
    isFetching = true;
    if (closeButton) closeButton->SetActive(false);
    if (statusText) statusText->SetText(text);
    StopCoroutine(timeoutSequence_);
    timeoutSequence_ = StartCoroutine(Timeout());
}

Routine LeaderboardLoader::Timeout() {
    float elapsed = 0;
    while (isFetching) {
        if (elapsed >= timeoutDuration) {
            FailLoading("Something went wrong!\nPlease try again.");
            co_return;
        }
        // Summed per frame, so the error comes on the first frame at or past timeoutDuration.
        elapsed += Time::deltaTime();
        co_await NextFrame();
    }
}

void LeaderboardLoader::FailLoading(const std::string& errorMessage) {
    // Also ends the Timeout loop and lets StartLoading in again.
    isFetching = false;
    if (statusText) statusText->SetText(errorMessage);
    if (closeButton) closeButton->SetActive(true);
}

void LeaderboardLoader::UpdateLoadingPanel(bool status) {
    gameObject().SetActive(status);
}

void LeaderboardLoader::OnDisable() {
    isFetching = false;
    if (closeButton) closeButton->SetActive(false);
    StopCoroutine(timeoutSequence_);
}

}  // namespace kolvant
