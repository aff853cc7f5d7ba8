/*
 * Counts calls down from a random draw, fires the animator's Jump trigger when the count is spent,
 * and then draws again.
 */
#include "feedback/kolvanter.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/animator.h"

namespace kolvant {

void Kolvanter::Awake() {
    if (!animator) {
        Log::Error("Animator is not assigned!");
        return;
    }
    DrawCount();
}

void Kolvanter::DrawCount() {
    currentCount = Random::Range(minWait, maxWait);
}

void Kolvanter::SwitchPosition() {
    if (!animator) {
        Log::Error("Animator is missing! Cannot switch position.");
        return;
    }
    // With a draw of 3, three calls take the count to 0 and the fourth one jumps; the fresh count
    // is first used by the call after that.
    if (currentCount <= 0) {
        DrawCount();
        animator->SetTrigger("Jump");
    } else {
        --currentCount;
    }
}

void Kolvanter::ResetCounter() {
    DrawCount();
}

void Kolvanter::SetLogoVisible(bool status) {
    gameObject().SetActive(status);
}

}  // namespace kolvant
