#include "services/dispatcher.h"

#include <algorithm>

namespace kolvant {

void DispatchQueue::Post(PooledFunction<void()> fn, int frames) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    items_.push_back({pumps_ + std::max(1, frames), seq_++, std::move(fn)});
}

void DispatchQueue::PostAfterSeconds(PooledFunction<void()> fn, double seconds) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    timed_.push_back({seconds_ + std::max(0.0, seconds), seq_++, std::move(fn)});
}

void DispatchQueue::Pump(double elapsedSeconds) {
    std::vector<Item> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(spare_);
        ++pumps_;
        if (elapsedSeconds > 0) seconds_ += elapsedSeconds;
        // Split in place, in order (a stable partition would take a buffer every pump).
        size_t kept = 0;
        for (Item& i : items_) {
            if (i.due > pumps_) {
                if (&items_[kept] != &i) items_[kept] = std::move(i);
                ++kept;
            } else
                due.push_back(std::move(i));
        }
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
        size_t keptTimed = 0;
        for (TimedItem& i : timed_) {
            if (i.due > seconds_) {
                if (&timed_[keptTimed] != &i) timed_[keptTimed] = std::move(i);
                ++keptTimed;
            } else
                due.push_back({pumps_, i.seq, std::move(i.fn)});
        }
        timed_.erase(timed_.begin() + static_cast<std::ptrdiff_t>(keptTimed), timed_.end());
    }
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.seq < b.seq; });
    // Run outside the lock: items post more work and workers keep posting meanwhile.
    for (Item& i : due) i.fn();
    due.clear();
    std::lock_guard lock(mutex_);
    if (due.capacity() > spare_.capacity()) spare_.swap(due);
}

void DispatchQueue::Clear() {
    std::vector<Item> dropped;
    std::vector<TimedItem> droppedTimed;
    std::lock_guard lock(mutex_);
    dropped.swap(items_);
    droppedTimed.swap(timed_);
}

int64_t DispatchQueue::PumpCount() const {
    std::lock_guard lock(mutex_);
    return pumps_;
}

size_t DispatchQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return items_.size() + timed_.size();
}

}  // namespace kolvant
