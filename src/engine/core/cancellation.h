// Cooperative cancellation: a source cancels, its tokens observe.
#pragma once

#include <memory>

#include "engine/core/block_pool.h"

namespace kolvant {

class CancellationToken {
public:
    CancellationToken() = default;
    bool IsCancellationRequested() const { return flag_ && *flag_; }
    /// A default token can never be cancelled.
    bool CanBeCanceled() const { return flag_ != nullptr; }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const bool> flag_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource() : flag_(MakePooled<bool>(false)) {}
    void Cancel() { *flag_ = true; }
    bool IsCancellationRequested() const { return *flag_; }
    CancellationToken Token() const { return CancellationToken(flag_); }

private:
    std::shared_ptr<bool> flag_;
};

}  // namespace kolvant
