// The main-thread queue of the services: completions, events and worker results are posted
// here and run in a later frame, never inside the call that started them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/core/pooled_function.h"

namespace kolvant {

class DispatchQueue {
public:
    /// How long a request may go unanswered before it fails as timed out, unless its producer
    /// asks otherwise.
    static constexpr double kDefaultRequestDeadlineSeconds = 20;

    /// Runs `fn` in the `frames`-th pump from now (at least the next one). Any thread.
    void Post(PooledFunction<void()> fn, int frames = 1);
    /// Runs `fn` in the first pump at least `seconds` of pumped time from now. Any thread.
    void PostAfterSeconds(PooledFunction<void()> fn, double seconds);
    /// Runs everything that is due; main thread, once per frame, with the real time that
    /// passed since the last pump.
    void Pump(double elapsedSeconds = 0);
    /// Drops everything queued (the owner is shutting down).
    void Clear();
    int64_t PumpCount() const;
    size_t PendingCount() const;

    void SetRequestDeadline(double seconds) { requestDeadline_ = seconds; }
    double RequestDeadline() const { return requestDeadline_; }

private:
    struct Item {
        int64_t due;
        uint64_t seq;
        PooledFunction<void()> fn;
    };
    struct TimedItem {
        double due;
        uint64_t seq;
        PooledFunction<void()> fn;
    };
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    std::vector<TimedItem> timed_;
    std::vector<Item> spare_;  // the last pump's list of due items, kept for its room

    /// Counts one pump and its seconds; returns the new pump count. Only the pumping thread
    /// writes these, so they need no lock.
    int64_t CountPump(double elapsedSeconds);
    // Written under the lock, except by an idle pump: items_ and timed_ were empty, and a post
    // racing with it reads either count, as it would on either side of the lock.
    std::atomic<int64_t> pumps_{0};
    std::atomic<double> seconds_{0};
    std::atomic<size_t> queued_{0};  // items_ and timed_ together; changed under the lock
    uint64_t seq_ = 0;
    std::atomic<double> requestDeadline_{kDefaultRequestDeadlineSeconds};
};

}  // namespace kolvant
