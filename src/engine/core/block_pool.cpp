#include "engine/core/block_pool.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KOLVANT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KOLVANT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KOLVANT_POISON(p, n) ((void)(p), (void)(n))
#define KOLVANT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kolvant {

namespace {
// Size classes of 32 bytes up to 2 KiB.
constexpr std::size_t kBlockGrain = 32;
constexpr std::size_t kBlockClasses = 64;

struct FreeNode {
    FreeNode* next;
};

struct Pool {
    std::mutex mutex;  // blocks may be returned on any thread
    std::array<FreeNode*, kBlockClasses> free{};
};

Pool& ThePool() {
    // Never destroyed: objects held by statics may return their blocks after exit starts.
    static auto* pool = new Pool;
    return *pool;
}

std::size_t ClassOf(std::size_t bytes) {
    return (std::max(bytes, sizeof(FreeNode)) + kBlockGrain - 1) / kBlockGrain;
}
}  // namespace

void* AllocateBlock(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    if (c >= kBlockClasses) return ::operator new(bytes);
    Pool& pool = ThePool();
    {
        std::lock_guard lock(pool.mutex);
        if (FreeNode* b = pool.free[c]) {
            pool.free[c] = b->next;
            KOLVANT_UNPOISON(b, c * kBlockGrain);
            return b;
        }
    }
    return ::operator new(c* kBlockGrain);
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(bytes);
    if (c >= kBlockClasses) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto* b = static_cast<FreeNode*>(block);
    b->next = pool.free[c];
    pool.free[c] = b;
    // A use after free still trips the address sanitizer past the list link.
    KOLVANT_POISON(reinterpret_cast<char*>(b) + sizeof(FreeNode),
                   c * kBlockGrain - sizeof(FreeNode));
}

}  // namespace kolvant
