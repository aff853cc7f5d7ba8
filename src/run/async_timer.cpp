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
    elapsed_ = 0.0f;
    Engine::Current().routines().StartStep(&AsyncTimer::CountdownStep, this,
                                           cancellationTokenSource->Token());
}

void AsyncTimer::StopTimer() {
    if (!cancellationTokenSource || cancellationTokenSource->IsCancellationRequested()) return;
    cancellationTokenSource->Cancel();
    cancellationTokenSource.reset();
}

bool AsyncTimer::CountdownStep(void* timer, const CancellationToken& token) {
    // One frame of the countdown. One guard over the whole countdown, handlers included: a
    // throwing handler ends this countdown only, and the next StartTimer starts afresh. After a
    // handler nothing of the timer is touched: it may have started another countdown.
    AsyncTimer& t = *static_cast<AsyncTimer*>(timer);
    try {
        if (t.elapsed_ < t.duration && !token.IsCancellationRequested()) {
            if (!t.isPaused) {
                t.elapsed_ += t.useUnscaledTime_ ? Time::unscaledDeltaTime() : Time::deltaTime();
                if (t.OnProgressUpdate.HasHandlers())
                    t.OnProgressUpdate.Invoke(Mathf::Clamp01(t.elapsed_ / t.duration));
            }
            return true;
        }
        if (!token.IsCancellationRequested() && t.OnTick.HasHandlers()) t.OnTick.Invoke();
    } catch (const std::exception& e) {
        Log::Error("Unexpected error in AsyncTimer: {0}", e.what());
    } catch (...) {
        Log::Error("Unexpected error in AsyncTimer: {0}", "unknown exception");
    }
    return false;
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
