// Counts heap allocations made by this process (operator new is replaced in alloc_counter.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace kolvant::bench {
extern std::atomic<uint64_t> allocations;
}
