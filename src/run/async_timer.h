// A one-shot countdown that reports its progress once per frame and ticks at the end. It runs
// as an engine routine watched by a cancellation token, so deactivating the object does not
// stop it; only StopTimer, a new StartTimer or destruction do.
#pragma once

#include <memory>

#include "engine/core/cancellation.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace kolvant {

class AsyncTimer : public Behaviour {
public:
    ~AsyncTimer() override;

    /// Raised once when a countdown runs to its end.
    Event<> OnTick;
    /// Raised every frame the countdown runs unpaused, with the elapsed fraction in [0, 1].
    Event<float> OnProgressUpdate;

    /// The source the current countdown watches; null when none was started or it was stopped.
    std::shared_ptr<CancellationTokenSource> cancellationTokenSource;
    float tickInterval = 0.1f;
    bool isPaused = false;
    float duration = 0.0f;

    bool UseUnscaledTime() const { return useUnscaledTime_; }
    void SetUseUnscaledTime(bool value) { useUnscaledTime_ = value; }

    /// Replaces any countdown in progress (which ends without ticking). The first step runs
    /// before this returns, so a duration of 0 or less ticks at once.
    void StartTimer(float totalDuration, bool useUnscaledTime);
    /// The countdown in progress ends at its next step without ticking.
    void StopTimer();
    void PauseTimer() { isPaused = true; }
    void ResumeTimer() { isPaused = false; }

    /// Completes once tickInterval seconds of the timer's clock have passed, or on cancel.
    Routine WaitUntilNextTick(CancellationToken token);

protected:
    AsyncTimer() = default;
    void OnDestroy() override;

private:
    static bool CountdownStep(void* timer, const CancellationToken& token);

    bool useUnscaledTime_ = false;
    float elapsed_ = 0.0f;  // of the countdown in progress
};

}  // namespace kolvant
