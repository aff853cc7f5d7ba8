/*
 * Runs coroutines and plain step functions from one list, polled once per Tick. Starting a routine
 * records it and runs it at once to its first suspension; the awaiter then stores a wait in the
 * coroutine's promise, which later ticks test before resuming. Ending goes through Finish, which
 * marks the record and frees the coroutine frame, while the list entry stays until a sweep at the
 * end of a Tick. Handles share the record, so they can still ask whether a routine has ended after
 * its frame is gone.
 */
#include "engine/core/routine.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace kolvant {

namespace {
const Clock& C() {
    return Engine::Current().clock();
}

RoutineWait MakeWait(RoutineWait::Kind kind, double until = 0) {
    RoutineWait w;
    w.kind = kind;
    w.until = until;
    return w;
}
}  // namespace

void RoutineHandle::Stop() {
    // A handle may outlive the engine, so its existence is checked before the scheduler is
    // reached.
    if (state_ && Engine::Exists()) Engine::Current().routines().Stop(state_);
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
    h.promise().wait = std::move(wait);
    // Stamping the current frame keeps a Tick later in this same frame from resuming the routine,
    // even when its wait is already over.
    if (h.promise().state) h.promise().state->resumeAfterFrame = C().frameCount;
}

NextFrame::NextFrame() : WaitAwaiter(MakeWait(RoutineWait::Kind::Frame)) {}
// The deadline is fixed when the awaiter is constructed, not when it is awaited.
WaitForSeconds::WaitForSeconds(float s)
    : WaitAwaiter(MakeWait(RoutineWait::Kind::GameTime, C().time + s)) {}
WaitForSecondsRealtime::WaitForSecondsRealtime(float s)
    : WaitAwaiter(MakeWait(RoutineWait::Kind::RealTime, C().unscaledTime + s)) {}
WaitUntil::WaitUntil(std::function<bool()> condition)
    : WaitAwaiter(MakeWait(RoutineWait::Kind::Predicate)) {
    wait.ready = std::move(condition);
}
WaitWhile::WaitWhile(std::function<bool()> condition)
    : WaitAwaiter(MakeWait(RoutineWait::Kind::Predicate)) {
    wait.ready = [c = std::move(condition)] { return !c(); };
}

void RoutineHandleAwaiter::await_suspend(Routine::Handle h) {
    RoutineWait w = MakeWait(RoutineWait::Kind::Routine);
    w.other = target.state();
    h.promise().wait = std::move(w);
    if (h.promise().state) h.promise().state->resumeAfterFrame = C().frameCount;
}

bool RoutineAwaiter::await_suspend(Routine::Handle h) {
    RoutineState* self = h.promise().state;
    Engine& engine = Engine::Current();
    // The child inherits owner and token, and runs here up to its first suspension. It has its own
    // record, so stopping the parent alone does not stop it.
    started = engine.routines().Start(std::move(routine), self ? self->owner : nullptr,
                                      self ? self->token : CancellationToken{});
    if (!started.IsRunning()) return false;  // it ended synchronously: carry on
    RoutineWait w = MakeWait(RoutineWait::Kind::Routine);
    w.other = started.state();
    h.promise().wait = std::move(w);
    if (self) self->resumeAfterFrame = engine.clock().frameCount;
    return true;
}

RoutineScheduler::~RoutineScheduler() {
    StopEverything();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Behaviour* owner, CancellationToken token) {
    // Ownership of the frame moves from the Routine to the record; from here Finish is what
    // destroys it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto state = MakePooled<RoutineState>();
    state->handle = h;
    state->owner = owner;
    state->token = std::move(token);
    // Must be set before Resume, because awaiters reach the record through the promise during that
    // first run.
    h.promise().state = state.get();
    if (owner) ++owner->routineCount_;
    routines_.push_back(state);
    Resume(*state);
    return RoutineHandle(state);
}

RoutineHandle RoutineScheduler::StartStep(RoutineStep step, void* context,
                                          CancellationToken token) {
    if (!step) return {};
    auto state = MakePooled<RoutineState>();
    state->step = step;
    state->stepContext = context;
    state->token = std::move(token);
    routines_.push_back(state);
    Resume(*state);
    return RoutineHandle(state);
}

void RoutineScheduler::Resume(RoutineState& s) {
    // Saved and restored because a running routine can start another, which nests Resume calls.
    RoutineState* previous = running_;
    if (s.step) {
        running_ = &s;
        s.executing = true;
        const bool more = s.step(s.stepContext, s.token);
        s.executing = false;
        running_ = previous;
        if (!more || s.stopRequested)
            Finish(s);
        else
            s.resumeAfterFrame = C().frameCount;
        return;
    }
    running_ = &s;
    // Cleared before resuming, since the next co_await writes its new wait during the resume;
    // clearing afterwards would erase it.
    s.handle.promise().wait = {};
    s.executing = true;
    s.handle.resume();
    s.executing = false;
    running_ = previous;
    // An exception escaping the coroutine body was parked in the promise. It is logged here and
    // ends this routine alone, so the rest of the Tick carries on.
    if (auto error = s.handle.promise().error) {
        s.handle.promise().error = nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error("Unhandled exception in routine: {}", e.what());
        } catch (...) {
            Log::Error("Unhandled exception in routine");
        }
        Finish(s);
        return;
    }
    // The coroutine suspends at its end rather than freeing itself, which is why done() can be
    // read here and the frame destroyed in Finish.
    if (s.handle.done() || s.stopRequested) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
    if (s.finished) return;
    // Destroying a coroutine that is still executing is undefined behaviour, so a routine that
    // stops itself is just flagged, and Resume finishes it once control returns.
    if (s.executing) {
        s.stopRequested = true;  // destroyed once it suspends
        return;
    }
    s.finished = true;
    if (s.owner) --s.owner->routineCount_;
    s.owner = nullptr;
    s.step = nullptr;
    Routine::Handle h = std::exchange(s.handle, {});
    // The entry is left in place because callers may be looping over the list by index.
    dirty_ = true;
    if (h) h.destroy();  // may run destructors that stop other routines: state is already final
}

bool RoutineScheduler::IsReady(RoutineState& s) const {
    const Clock& c = C();
    // A routine suspended in frame 10 is ready in frame 11 at the earliest.
    if (c.frameCount <= s.resumeAfterFrame) return false;
    if (s.step) return true;
    RoutineWait& w = s.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::Frame:
            return true;
        case RoutineWait::Kind::GameTime:
            return c.time >= w.until - kTimeEpsilon;
        case RoutineWait::Kind::RealTime:
            return c.unscaledTime >= w.until - kTimeEpsilon;
        case RoutineWait::Kind::Predicate:
            // An empty predicate counts as met, since calling an empty std::function would throw.
            return !w.ready || w.ready();
        case RoutineWait::Kind::Routine:
            // An awaited child started by its parent sits later in the list, so when it ends on
            // its own turn the parent notices on the next Tick.
            return !w.other || w.other->finished;
    }
    return true;
}

void RoutineScheduler::ShiftWaits(double gameSeconds, double realSeconds) {
    for (const auto& s : routines_) {
        // Step routines have no handle and hence no stored wait to move.
        if (s->finished || !s->handle) continue;
        RoutineWait& w = s->handle.promise().wait;
        // A wait due at game time 12 shifted by 3 ends at 15; frame and predicate waits are
        // unaffected.
        if (w.kind == RoutineWait::Kind::GameTime) w.until += gameSeconds;
        if (w.kind == RoutineWait::Kind::RealTime) w.until += realSeconds;
    }
}

void RoutineScheduler::Tick() {
    // The count is taken up front: routines started during this pass are appended and have already
    // had their first run. Indexing is needed because appending can reallocate the vector.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = routines_[i].get();
        if (s->finished) continue;
        // Cancellation is tested before readiness, so a cancelled routine ends without being
        // resumed again.
        if (s->stopRequested || s->token.IsCancellationRequested()) {
            Finish(*s);
            continue;
        }
        if (IsReady(*s)) Resume(*s);
    }
    // Erasing while a routine is running would shift entries under an outer loop, so the sweep
    // waits for a Tick made outside any routine.
    if (dirty_ && running_ == nullptr) {
        std::erase_if(routines_, [](const auto& s) { return s->finished; });
        dirty_ = false;
    }
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& state) {
    if (state && !state->finished) Finish(*state);
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
    // Engine routines have a null owner, so a null argument would otherwise stop all of them.
    if (!owner) return;
    // The size is read again on each pass because Finish can run destructors that start further
    // routines.
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineState* s = routines_[i].get();
        if (!s->finished && s->owner == owner) Finish(*s);
    }
}

void RoutineScheduler::StopEverything() {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineState* s = routines_[i].get();
        if (!s->finished) Finish(*s);
    }
    routines_.clear();
}

size_t RoutineScheduler::RunningCount() const {
    // Finished entries linger until the sweep, so the list's size would overcount.
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](const auto& s) { return !s->finished; }));
}

}  // namespace kolvant
