// A callable held in a pooled block instead of std::function's heap storage: the callbacks of
// tweens and sequences are made and dropped with every pulse and slide, and a lambda that
// captures more than two pointers would otherwise cost an allocation each time.
#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/block_pool.h"

namespace kolvant {

template <class Signature>
class PooledFunction;

namespace detail {
template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};
template <class S>
struct IsStdFunction<PooledFunction<S>> : std::true_type {};
}  // namespace detail

/// Copies copy the held callable; copying one that has no copy is a programmer error.
template <class R, class... Args>
class PooledFunction<R(Args...)> {
public:
    PooledFunction() noexcept = default;
    PooledFunction(std::nullptr_t) noexcept {}  // NOLINT: as std::function
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, PooledFunction> &&
                                       std::is_invocable_r_v<R, D&, Args...>>>
    PooledFunction(F&& f) {  // NOLINT: converts like std::function
        // An empty function or null pointer stays empty, so `if (callback)` keeps its meaning.
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> ||
                      detail::IsStdFunction<D>::value)
            if (!f) return;
        target_ = new (AllocateBlock(sizeof(D))) D(std::forward<F>(f));
        ops_ = &kOps<D>;
    }
    PooledFunction(PooledFunction&& o) noexcept : target_(o.target_), ops_(o.ops_) {
        o.target_ = nullptr;
        o.ops_ = nullptr;
    }
    PooledFunction(const PooledFunction& o) : ops_(o.ops_) {
        if (!o.target_) return;
        assert(ops_->clone && "copying a callable that cannot be copied");
        target_ = ops_->clone(o.target_);
    }
    PooledFunction& operator=(PooledFunction&& o) noexcept {
        if (this != &o) {
            Reset();
            std::swap(target_, o.target_);
            std::swap(ops_, o.ops_);
        }
        return *this;
    }
    PooledFunction& operator=(const PooledFunction& o) {
        if (this != &o) *this = PooledFunction(o);
        return *this;
    }
    PooledFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    ~PooledFunction() { Reset(); }

    explicit operator bool() const noexcept { return target_ != nullptr; }
    R operator()(Args... args) const { return ops_->invoke(target_, std::forward<Args>(args)...); }

private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*destroy)(void*) noexcept;
        void* (*clone)(const void*);
    };
    template <class D>
    static R Invoke(void* p, Args&&... args) {
        return std::invoke(*static_cast<D*>(p), std::forward<Args>(args)...);
    }
    template <class D>
    static void Destroy(void* p) noexcept {
        static_cast<D*>(p)->~D();
        FreeBlock(p, sizeof(D));
    }
    template <class D>
    static void* Clone(const void* p) {
        return new (AllocateBlock(sizeof(D))) D(*static_cast<const D*>(p));
    }
    template <class D>
    static constexpr auto CloneOf() {
        using CloneFn = void* (*)(const void*);
        if constexpr (std::is_copy_constructible_v<D>)
            return CloneFn{&Clone<D>};
        else
            return CloneFn{nullptr};
    }
    template <class D>
    static constexpr Ops kOps{&Invoke<D>, &Destroy<D>, CloneOf<D>()};

    void Reset() noexcept {
        if (target_) ops_->destroy(target_);
        target_ = nullptr;
        ops_ = nullptr;
    }

    void* target_ = nullptr;
    const Ops* ops_ = nullptr;
};

}  // namespace kolvant
