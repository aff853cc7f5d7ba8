// Asynchronous results of the services: a Task<T> completes (with a value), faults (with the
// service's error) or is cancelled, always on the main thread, frames after it was started.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/pooled_function.h"
#include "engine/core/routine.h"
#include "services/dispatcher.h"

namespace kolvant {

/// A service failure: the service's own code and text; `inner` holds underlying errors
/// where a service reports several (the sign-in plug-in does).
struct ServiceError {
    /// The code of a request that got no answer before its deadline.
    static constexpr int kTimedOut = -408;

    int code = 0;
    std::string message;
    std::vector<ServiceError> inner;

    std::string ToString() const;
};

enum class TaskStatus { Pending, Completed, Faulted, Cancelled };

/// The value of a task that only reports that it ended.
struct Unit {};

namespace detail {
// Tasks come and go with every request: their states, callbacks and lists live in pooled
// blocks, so a game that has been through a request once makes no more heap allocations for it.
using Continuations = std::vector<PooledFunction<void()>, BlockAllocator<PooledFunction<void()>>>;

template <class T>
struct TaskState {
    TaskStatus status = TaskStatus::Pending;
    std::optional<T> value;
    ServiceError error;
    Continuations continuations;
    std::weak_ptr<DispatchQueue> queue;
    bool abandoned = false;  // pending, and nothing is left that could answer it
};

/// Shared by the copies of one completion source. When the last copy goes without an answer
/// (the service shut down, or never answers), the waiting continuations are dropped: they can
/// never run, and one that holds its own task would otherwise keep the state alive for ever.
template <class T>
struct TaskProducer {
    std::shared_ptr<TaskState<T>> state;
    explicit TaskProducer(std::shared_ptr<TaskState<T>> s) : state(std::move(s)) {}
    ~TaskProducer() {
        if (state->status == TaskStatus::Pending) {
            state->abandoned = true;
            auto dropped = std::move(state->continuations);
            state->continuations.clear();
        }
    }
};
}  // namespace detail

template <class T>
class TaskCompletionSource;
template <class T>
struct TaskAwaiter;

template <class T>
class Task {
public:
    Task() = default;

    bool IsValid() const { return state_ != nullptr; }
    TaskStatus Status() const { return state_ ? state_->status : TaskStatus::Pending; }
    /// Ended in any way: completed, faulted or cancelled.
    bool IsCompleted() const { return Status() != TaskStatus::Pending; }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::Completed; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Cancelled; }

    /// The value; only meaningful once completed successfully.
    const T& Result() const {
        static const T empty{};
        return state_ && state_->value ? *state_->value : empty;
    }
    const ServiceError& Error() const {
        static const ServiceError none{};
        return state_ ? state_->error : none;
    }

    /// Runs `fn` on the main thread once the task has ended (in the next frame's dispatch
    /// when it already has).
    void ContinueWith(PooledFunction<void(const Task<T>&)> fn) const {
        if (!state_ || !fn || state_->abandoned) return;
        if (state_->status == TaskStatus::Pending) {
            // The state holds its continuations: a weak link back keeps a task that never
            // ends from keeping itself alive.
            std::weak_ptr<detail::TaskState<T>> weak = state_;
            state_->continuations.push_back([weak, fn = std::move(fn)]() {
                if (auto s = weak.lock()) fn(Task<T>(s));
            });
        } else if (auto q = state_->queue.lock()) {
            q->Post([self = *this, fn = std::move(fn)]() { fn(self); });
        }
    }

    /// Success and error callbacks in the style of the callback-based clients; a cancelled
    /// task reports to `onError` with the text "Cancelled".
    void Then(PooledFunction<void(const T&)> onSuccess,
              PooledFunction<void(const ServiceError&)> onError = {}) const {
        ContinueWith(
            [onSuccess = std::move(onSuccess), onError = std::move(onError)](const Task<T>& t) {
                if (t.IsCompletedSuccessfully()) {
                    if (onSuccess) onSuccess(t.Result());
                } else if (onError) {
                    onError(t.IsCanceled() ? ServiceError{0, "Cancelled", {}} : t.Error());
                }
            });
    }

    /// Tasks that already ended, for callers that answer at once.
    static Task FromError(std::weak_ptr<DispatchQueue> queue, ServiceError error);

private:
    friend class TaskCompletionSource<T>;
    friend struct TaskAwaiter<T>;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

/// The producer side of a task. Use on the main thread only (workers post to the queue).
template <class T>
class TaskCompletionSource {
public:
    /// For `deadlineSeconds`: the queue's request deadline; 0 is none (requests paced by the
    /// player, such as choosing an account).
    static constexpr double kQueueDeadline = -1;
    static constexpr double kNoDeadline = 0;

    /// Every request gets a deadline, whoever answers it: one that has not ended by then fails
    /// as timed out, so no flow waits for good on an answer that never comes.
    explicit TaskCompletionSource(std::weak_ptr<DispatchQueue> queue,
                                  double deadlineSeconds = kQueueDeadline)
        : state_(MakePooled<detail::TaskState<T>>()),
          producer_(MakePooled<detail::TaskProducer<T>>(state_)) {
        state_->queue = queue;
        auto q = queue.lock();
        if (!q) return;
        const double seconds = deadlineSeconds < 0 ? q->RequestDeadline() : deadlineSeconds;
        if (seconds <= 0) return;
        // Holds the producer until then: an answer that was dropped times out like a late one.
        q->PostAfterSeconds(
            [self = *this, seconds]() mutable {
                // Most requests have long been answered by their deadline.
                if (!self.IsPending()) return;
                self.SetError({ServiceError::kTimedOut,
                               "The request timed out after " + FormatSeconds(seconds) + " seconds",
                               {}});
            },
            seconds);
    }

    Task<T> GetTask() const { return Task<T>(state_); }
    bool IsPending() const { return state_->status == TaskStatus::Pending; }

    bool SetResult(T value) {
        if (!IsPending()) return false;
        state_->value = std::move(value);
        return Finish(TaskStatus::Completed);
    }
    bool SetError(ServiceError error) {
        if (!IsPending()) return false;
        state_->error = std::move(error);
        return Finish(TaskStatus::Faulted);
    }
    bool SetCancelled() { return IsPending() && Finish(TaskStatus::Cancelled); }

private:
    static std::string FormatSeconds(double seconds) {
        std::string text = std::to_string(seconds);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    bool Finish(TaskStatus status) {
        state_->status = status;
        auto continuations = std::move(state_->continuations);
        state_->continuations.clear();
        for (auto& c : continuations) c();
        return true;
    }
    std::shared_ptr<detail::TaskState<T>> state_;
    std::shared_ptr<detail::TaskProducer<T>> producer_;
};

template <class T>
Task<T> Task<T>::FromError(std::weak_ptr<DispatchQueue> queue, ServiceError error) {
    TaskCompletionSource<T> tcs(std::move(queue));
    tcs.SetError(std::move(error));
    return tcs.GetTask();
}

/// `co_await task` in a routine: resumes in the first frame after the task has ended and
/// yields the task, so the routine can look at its outcome.
template <class T>
struct TaskAwaiter : detail::WaitAwaiter {
    Task<T> task;
    explicit TaskAwaiter(Task<T> t) : detail::WaitAwaiter(MakeWait(t)), task(std::move(t)) {}
    bool await_ready() const noexcept { return task.IsCompleted(); }
    Task<T> await_resume() const { return task; }

private:
    static RoutineWait MakeWait(const Task<T>& t) {
        RoutineWait w;
        w.kind = RoutineWait::Kind::Predicate;
        // The awaiter holds the task while the routine waits: a plain pointer to its state
        // keeps the check within the callable's own storage.
        const detail::TaskState<T>* s = t.state_.get();
        w.ready = [s] { return s && s->status != TaskStatus::Pending; };
        return w;
    }
};

template <class T>
TaskAwaiter<T> operator co_await(Task<T> task) {
    return TaskAwaiter<T>(std::move(task));
}

}  // namespace kolvant
