// Free lists of small blocks by size, for objects that come and go every few frames (tweens,
// routine frames, cancellation flags): once a game has been through its busiest moment, they
// make no more heap allocations.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace kolvant {

/// A block of at least `bytes`; large ones come from the heap directly.
void* AllocateBlock(std::size_t bytes);
/// Returns a block; `bytes` must be what it was allocated with.
void FreeBlock(void* block, std::size_t bytes) noexcept;

template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

/// make_shared with the object and its count in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
    return std::allocate_shared<T>(BlockAllocator<T>{}, std::forward<Args>(args)...);
}

}  // namespace kolvant
