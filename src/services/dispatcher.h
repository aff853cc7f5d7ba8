// The main-thread queue of the services: completions, events and worker results are posted
// here and run in a later frame, never inside the call that started them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kolvant {

class DispatchQueue {
public:
    /// Runs `fn` in the `frames`-th pump from now (at least the next one). Any thread.
    void Post(std::function<void()> fn, int frames = 1);
    /// Runs everything that is due; main thread, once per frame.
    void Pump();
    /// Drops everything queued (the owner is shutting down).
    void Clear();
    int64_t PumpCount() const;
    size_t PendingCount() const;

private:
    struct Item {
        int64_t due;
        uint64_t seq;
        std::function<void()> fn;
    };
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    int64_t pumps_ = 0;
    uint64_t seq_ = 0;
};

}  // namespace kolvant
