// Timed sequences as C++20 coroutines. A function returning `Routine` may `co_await`:
//   NextFrame()                      resume in the next frame's routine phase
//   WaitForSeconds(s)                game seconds (the time scale stretches or stops them)
//   WaitForSecondsRealtime(s)        real seconds
//   WaitUntil(pred) / WaitWhile(pred) checked once per frame
//   a RoutineHandle                  until that routine ends
//   another Routine                  started on the same owner, awaited until it ends
// Started routines run synchronously up to their first suspension. Awaiters have written
// constructors on purpose: g++ 12 mishandles co_await on aggregate temporaries.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>  // the web toolchain's library has only this one
#endif
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/cancellation.h"

namespace kolvant {

#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

class Behaviour;
class RoutineScheduler;
struct RoutineState;

/// A routine without a coroutine frame: called once per frame (the first time at its start)
/// until it returns false. For per-frame countdowns, which would otherwise resume every frame.
using RoutineStep = bool (*)(void* context, const CancellationToken& token);

/// What a suspended routine waits for; the scheduler polls it once per frame.
struct RoutineWait {
    enum class Kind { None, Frame, GameTime, RealTime, Predicate, Routine };
    Kind kind = Kind::None;
    int64_t frame = 0;
    double until = 0;
    std::function<bool()> ready;  // Predicate: resume once it returns true
    std::shared_ptr<RoutineState> other;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        RoutineState* state = nullptr;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // Frames come from the block pool: timers and waits start every few frames.
        static void* operator new(std::size_t bytes) { return AllocateBlock(bytes); }
        static void operator delete(void* frame, std::size_t bytes) noexcept {
            FreeBlock(frame, bytes);
        }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    explicit operator bool() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

/// The scheduler's record of one started routine.
struct RoutineState {
    Routine::Handle handle;
    RoutineStep step = nullptr;  // instead of a handle
    void* stepContext = nullptr;
    Behaviour* owner = nullptr;  // null for engine routines
    CancellationToken token;     // engine routines end when it is cancelled
    bool finished = false;
    bool stopRequested = false;  // stop asked while the routine itself was running
    bool executing = false;
    int64_t resumeAfterFrame = 0;
};

/// A started routine: tests whether it still runs, stops it, or is awaited.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const { return state_ && !state_->finished; }
    explicit operator bool() const { return state_ != nullptr; }
    void Stop();
    void reset() { state_.reset(); }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }

private:
    std::shared_ptr<RoutineState> state_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    explicit WaitAwaiter(RoutineWait w) : wait(std::move(w)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::WaitAwaiter {
    NextFrame();
};
struct WaitForSeconds : detail::WaitAwaiter {
    explicit WaitForSeconds(float seconds);
};
struct WaitForSecondsRealtime : detail::WaitAwaiter {
    explicit WaitForSecondsRealtime(float seconds);
};
struct WaitUntil : detail::WaitAwaiter {
    explicit WaitUntil(std::function<bool()> condition);
};
struct WaitWhile : detail::WaitAwaiter {
    explicit WaitWhile(std::function<bool()> condition);
};

/// Awaiting a handle waits for that routine to end (at once if it already has).
struct RoutineHandleAwaiter {
    RoutineHandle target;
    explicit RoutineHandleAwaiter(RoutineHandle h) : target(std::move(h)) {}
    bool await_ready() const noexcept { return !target.IsRunning(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
inline RoutineHandleAwaiter operator co_await(RoutineHandle h) {
    return RoutineHandleAwaiter(std::move(h));
}

/// Awaiting a routine starts it as a sibling on the same owner and waits for it to end.
struct RoutineAwaiter {
    Routine routine;
    RoutineHandle started;
    explicit RoutineAwaiter(Routine r) : routine(std::move(r)) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
inline RoutineAwaiter operator co_await(Routine&& r) {
    return RoutineAwaiter(std::move(r));
}

/// Runs every started routine once per frame in start order; owned by the engine.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Routine routine, Behaviour* owner, CancellationToken token = {});
    /// An engine routine run by `step`, in start order with the others; it ends when the step
    /// returns false or the token is cancelled.
    RoutineHandle StartStep(RoutineStep step, void* context, CancellationToken token);
    void Stop(const std::shared_ptr<RoutineState>& state);
    void StopAll(const Behaviour* owner);
    /// Resumes every routine whose wait is over; called once per frame.
    void Tick();
    void StopEverything();
    size_t RunningCount() const;
    /// Moves the end of every timed wait by these seconds of game and real time.
    void ShiftWaits(double gameSeconds, double realSeconds);

private:
    void Resume(RoutineState& s);
    bool IsReady(RoutineState& s) const;
    void Finish(RoutineState& s);

    std::vector<std::shared_ptr<RoutineState>> routines_;
    RoutineState* running_ = nullptr;
    bool dirty_ = false;
};

}  // namespace kolvant
