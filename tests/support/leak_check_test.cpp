// The leak checker itself, under the conditions the GL driver makes: a library loaded at run
// time whose thread-local blocks come from malloc and may land anywhere in a page.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace {

using SlotFn = void** (*)();

SlotFn LoadProbe() {
    // Kept loaded until exit, as the driver is.
    void* library = dlopen(KOLVANT_THREAD_LOCAL_PROBE, RTLD_NOW);
    return library ? reinterpret_cast<SlotFn>(dlsym(library, "kolvant_probe_slot")) : nullptr;
}

bool SixteenBytesIntoAPage(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 4095) == 16;
}

// Stores a fresh block in the calling thread's slot and keeps no other copy of its address.
[[gnu::noinline]] void FillSlot(SlotFn slot) {
    *slot() = std::malloc(64);
}

// Starts threads, each after a different number of small allocations, until one's block of
// the probe's storage lands 16 bytes into a page (where the runtime took it for an old C
// library's header). That thread stays running, its slot holding the only pointer to a block.
bool ParkAThreadWithItsBlockSixteenBytesIntoAPage(SlotFn slot) {
    for (int attempt = 0; attempt < 4096; ++attempt) {
        std::promise<bool> landed;
        std::future<bool> answer = landed.get_future();
        std::thread([slot, attempt, landed = std::move(landed)]() mutable {
            std::vector<void*> padding;
            for (int i = 0; i < attempt % 256; ++i) padding.push_back(std::malloc(1));
            const bool hit = SixteenBytesIntoAPage(slot());
            for (void* p : padding) std::free(p);
            if (hit) FillSlot(slot);
            landed.set_value(hit);
            if (!hit) return;
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        if (answer.get()) return true;
    }
    return false;
}

// A block address hidden from the checker's scan of memory.
constexpr uintptr_t kMask = 0x5a5a5a5a5a5a5a5a;
[[gnu::noinline]] uintptr_t LoseABlock() {
    return reinterpret_cast<uintptr_t>(std::malloc(48)) ^ kMask;
}

TEST(LeakCheckTest, SurvivesAThreadLocalBlockAnywhereInAPageAndScansIt) {
    const SlotFn slot = LoadProbe();
    ASSERT_NE(slot, nullptr) << dlerror();
    ASSERT_TRUE(ParkAThreadWithItsBlockSixteenBytesIntoAPage(slot))
        << "no thread's block landed 16 bytes into a page";
    // Crashed the checker once; the block the parked thread's slot holds is not a leak.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

TEST(LeakCheckTest, StillReportsALostBlock) {
    const uintptr_t hidden = LoseABlock();
    // Prints a leak report for the lost block: that is the point.
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0);
    std::free(reinterpret_cast<void*>(hidden ^ kMask));
}

}  // namespace
