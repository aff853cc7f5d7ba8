/*
 * Checks that a callable wrapper owns what its lambda captures. A shared_ptr's use count shows
 * when captures are copied, handed over or destroyed, and the second test covers empty sources and
 * a lambda that can't be copied.
 */
#include "engine/core/pooled_function.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace kolvant {
namespace {

TEST(PooledFunctionTest, HoldsWhatItCapturesUntilDroppedAndCopiesOrMovesIt) {
    auto counter = std::make_shared<int>(0);
    std::array<int, 16> weights{};  // far past std::function's own small buffer
    weights.fill(2);
    PooledFunction<int(int)> f = [counter, weights](int n) {
        ++*counter;
        return n * weights[15];
    };
    ASSERT_TRUE(f);
    EXPECT_EQ(f(21), 42);
    EXPECT_EQ(counter.use_count(), 2);

    PooledFunction<int(int)> copy = f;
    // The local, f and copy hold one reference each, so a copied wrapper has captures of its own.
    EXPECT_EQ(counter.use_count(), 3);
    EXPECT_EQ(copy(1), 2);
    PooledFunction<int(int)> moved = std::move(f);
    EXPECT_FALSE(f);  // NOLINT: moved-from is empty, as callers test it
    EXPECT_EQ(counter.use_count(), 3);
    EXPECT_EQ(moved(2), 4);
    // f(21), copy(1) and moved(2) each added one to the same shared int.
    EXPECT_EQ(*counter, 3);

    copy = nullptr;
    moved = PooledFunction<int(int)>();
    EXPECT_EQ(counter.use_count(), 1);
}

TEST(PooledFunctionTest, EmptyCallablesStayEmptyAndMoveOnlyOnesAreKept) {
    EXPECT_FALSE(PooledFunction<void()>(std::function<void()>()));
    void (*none)() = nullptr;
    EXPECT_FALSE(PooledFunction<void()>(none));
    EXPECT_TRUE(PooledFunction<void()>([] {}));

    auto owned = std::make_unique<int>(7);
    int seen = 0;
    // The unique_ptr makes this lambda move-only, which std::function would refuse.
    PooledFunction<void()> f = [p = std::move(owned), &seen] { seen = *p; };
    PooledFunction<void()> g = std::move(f);
    g();
    EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace kolvant
