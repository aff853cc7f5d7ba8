#include "services/dispatcher.h"

#include <algorithm>

namespace kolvant {

void DispatchQueue::Post(std::function<void()> fn, int frames) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    items_.push_back({pumps_ + std::max(1, frames), seq_++, std::move(fn)});
}

void DispatchQueue::PostAfterSeconds(std::function<void()> fn, double seconds) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    timed_.push_back({seconds_ + std::max(0.0, seconds), seq_++, std::move(fn)});
}

void DispatchQueue::Pump(double elapsedSeconds) {
    std::vector<Item> due;
    {
        std::lock_guard lock(mutex_);
        ++pumps_;
        if (elapsedSeconds > 0) seconds_ += elapsedSeconds;
        auto split = std::stable_partition(items_.begin(), items_.end(),
                                           [this](const Item& i) { return i.due > pumps_; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(items_.end()));
        items_.erase(split, items_.end());
        auto timedSplit = std::stable_partition(
            timed_.begin(), timed_.end(), [this](const TimedItem& i) { return i.due > seconds_; });
        for (auto it = timedSplit; it != timed_.end(); ++it)
            due.push_back({pumps_, it->seq, std::move(it->fn)});
        timed_.erase(timedSplit, timed_.end());
    }
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.seq < b.seq; });
    // Run outside the lock: items post more work and workers keep posting meanwhile.
    for (Item& i : due) i.fn();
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
