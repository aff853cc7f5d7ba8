// Multicast events. Handlers added while the event is being raised wait for the next raise;
// handlers removed while it is being raised are not called again, so a handler may remove
// itself (or its owner's other handlers) safely.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kolvant {

/// Identifies one added handler; 0 is "none".
using EventHandle = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Adds a handler; `owner` lets RemoveAll(owner) drop every handler of one subscriber.
    EventHandle Add(Handler handler, const void* owner = nullptr) {
        EventHandle id = nextId_++;
        (raising_ > 0 ? pending_ : slots_).push_back({id, owner, std::move(handler)});
        return id;
    }
    EventHandle operator+=(Handler handler) { return Add(std::move(handler)); }

    void Remove(EventHandle id) {
        if (id == 0) return;
        RemoveIf([id](const Slot& s) { return s.id == id; });
    }
    void RemoveAll(const void* owner) {
        if (!owner) return;
        RemoveIf([owner](const Slot& s) { return s.owner == owner; });
    }
    void Clear() {
        RemoveIf([](const Slot&) { return true; });
    }

    bool HasHandlers() const {
        for (const Slot& s : slots_)
            if (s.id) return true;
        for (const Slot& s : pending_)
            if (s.id) return true;
        return false;
    }
    size_t HandlerCount() const {
        size_t n = 0;
        for (const Slot& s : slots_) n += s.id != 0;
        for (const Slot& s : pending_) n += s.id != 0;
        return n;
    }
    explicit operator bool() const { return HasHandlers(); }

    void Invoke(Args... args) {
        ++raising_;
        const size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            if (slots_[i].id) slots_[i].handler(args...);
        }
        if (--raising_ == 0) Settle();
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

private:
    struct Slot {
        EventHandle id;
        const void* owner;
        Handler handler;
    };

    template <class Pred>
    void RemoveIf(Pred pred) {
        for (auto* list : {&slots_, &pending_}) {
            for (Slot& s : *list) {
                if (s.id && pred(s)) {
                    s.id = 0;  // the handler may be running: free it only once raising ends
                    dirty_ = true;
                }
            }
        }
        if (raising_ == 0) Settle();
    }

    void Settle() {
        if (dirty_) {
            std::erase_if(slots_, [](const Slot& s) { return s.id == 0; });
            std::erase_if(pending_, [](const Slot& s) { return s.id == 0; });
            dirty_ = false;
        }
        if (!pending_.empty()) {
            for (Slot& s : pending_) slots_.push_back(std::move(s));
            pending_.clear();
        }
    }

    std::vector<Slot> slots_;
    std::vector<Slot> pending_;
    EventHandle nextId_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace kolvant
