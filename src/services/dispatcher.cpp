/*
 * Holds callbacks until a pump count or an amount of pumped time is reached, then runs them on the
 * pumping thread. Posting stamps each with a due value and a shared sequence number. A pump
 * advances both clocks, gathers what is due from both lists under the lock, and runs it after
 * unlocking.
 */
#include "services/dispatcher.h"

#include <algorithm>

namespace kolvant {

void DispatchQueue::Post(PooledFunction<void()> fn, int frames) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    // Posted after pump 5 with frames 1, an item is due at 6 and runs in pump 6; zero or negative
    // frames count as 1.
    items_.push_back(
        {pumps_.load(std::memory_order_relaxed) + std::max(1, frames), seq_++, std::move(fn)});
    queued_.fetch_add(1, std::memory_order_release);
}

void DispatchQueue::PostAfterSeconds(PooledFunction<void()> fn, double seconds) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    timed_.push_back(
        {seconds_.load(std::memory_order_relaxed) + std::max(0.0, seconds), seq_++, std::move(fn)});
    queued_.fetch_add(1, std::memory_order_release);
}

namespace {
// Keeps the items `waits` holds back in place and in order, handing the rest to `take`; a
// stable partition would take a buffer every pump.
template <class T, class Waits, class Take>
void SplitDue(std::vector<T>& items, Waits waits, Take take) {
    size_t kept = 0;
    for (T& i : items) {
        if (waits(i)) {
            // Until something is taken, the slot is the item itself, and a self-move could lose
            // its callback.
            if (&items[kept] != &i) items[kept] = std::move(i);
            ++kept;
        } else {
            take(i);
        }
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}
}  // namespace

int64_t DispatchQueue::CountPump(double elapsedSeconds) {
    const int64_t pumps = pumps_.load(std::memory_order_relaxed) + 1;
    pumps_.store(pumps, std::memory_order_relaxed);
    // Zero or negative time leaves the clock alone, so it never runs backwards.
    if (elapsedSeconds > 0)
        seconds_.store(seconds_.load(std::memory_order_relaxed) + elapsedSeconds,
                       std::memory_order_relaxed);
    return pumps;
}

void DispatchQueue::Pump(double elapsedSeconds) {
    // Most frames nothing is queued: count the pump without the lock. Only this thread pumps.
    if (queued_.load(std::memory_order_acquire) == 0) {
        CountPump(elapsedSeconds);
        return;
    }
    std::vector<Item> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(spare_);
        const int64_t pumps = CountPump(elapsedSeconds);
        const double seconds = seconds_.load(std::memory_order_relaxed);
        SplitDue(
            items_, [&](const Item& i) { return i.due > pumps; },
            [&](Item& i) { due.push_back(std::move(i)); });
        SplitDue(
            timed_, [&](const TimedItem& i) { return i.due > seconds; },
            [&](TimedItem& i) {
                due.push_back({pumps, i.seq, std::move(i.fn)});
            });
        queued_.store(items_.size() + timed_.size(), std::memory_order_relaxed);
    }
    // The lists were gathered one after the other; the unique sequence numbers restore posting
    // order across both.
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.seq < b.seq; });
    // Run outside the lock: items post more work and workers keep posting meanwhile.
    for (Item& i : due) i.fn();
    // Destroys the callbacks before locking, since a captured object's destructor may post and the
    // mutex is not recursive.
    due.clear();
    std::lock_guard lock(mutex_);
    if (due.capacity() > spare_.capacity()) spare_.swap(due);
}

void DispatchQueue::Clear() {
    // Declared before the lock, so the dropped callbacks are destroyed after it is released. A
    // batch that a pump has already gathered still runs.
    std::vector<Item> dropped;
    std::vector<TimedItem> droppedTimed;
    std::lock_guard lock(mutex_);
    dropped.swap(items_);
    droppedTimed.swap(timed_);
    queued_.store(0, std::memory_order_relaxed);
}

int64_t DispatchQueue::PumpCount() const {
    std::lock_guard lock(mutex_);
    return pumps_.load(std::memory_order_relaxed);
}

size_t DispatchQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return items_.size() + timed_.size();
}

}  // namespace kolvant
