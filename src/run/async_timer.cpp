#include "run/async_timer.h"

#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"

namespace kolvant {

AsyncTimer::~AsyncTimer() {
    // The routine holds this object: make sure it is never resumed again.
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
}

void AsyncTimer::OnDestroy() {
    StopTimer();
}

void AsyncTimer::StartTimer(float totalDuration, bool useUnscaledTime) {
    StopTimer();
    duration = totalDuration;
    useUnscaledTime_ = useUnscaledTime;
    isPaused = false;
    cancellationTokenSource = MakePooled<CancellationTokenSource>();
    CancellationToken token = cancellationTokenSource->Token();
    Engine::Current().StartRoutine(Countdown(token), token);
}

void AsyncTimer::StopTimer() {
    if (!cancellationTokenSource || cancellationTokenSource->IsCancellationRequested()) return;
    cancellationTokenSource->Cancel();
    cancellationTokenSource.reset();
}

Routine AsyncTimer::Countdown(CancellationToken token) {
    // One guard over the whole countdown, handlers included: a throwing handler ends this
    // countdown only, and the next StartTimer starts afresh.
    try {
        float elapsed = 0.0f;
        while (elapsed < duration && !token.IsCancellationRequested()) {
            if (!isPaused) {
                elapsed += useUnscaledTime_ ? Time::unscaledDeltaTime() : Time::deltaTime();
                if (OnProgressUpdate.HasHandlers())
                    OnProgressUpdate.Invoke(Mathf::Clamp01(elapsed / duration));
            }
            co_await NextFrame();
        }
        if (!token.IsCancellationRequested() && OnTick.HasHandlers()) OnTick.Invoke();
    } catch (const std::exception& e) {
        Log::Error("Unexpected error in AsyncTimer: {0}", e.what());
    } catch (...) {
        Log::Error("Unexpected error in AsyncTimer: {0}", "unknown exception");
    }
}

Routine AsyncTimer::WaitUntilNextTick(CancellationToken token) {
    const bool unscaled = useUnscaledTime_;
    const double start = unscaled ? Time::unscaledTimeAsDouble() : Time::timeAsDouble();
    while (!token.IsCancellationRequested()) {
        const double now = unscaled ? Time::unscaledTimeAsDouble() : Time::timeAsDouble();
        if (now - start >= tickInterval) break;
        co_await NextFrame();
    }
}

}  // namespace kolvant
