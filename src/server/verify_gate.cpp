/*
 * Limits how many checks an account and the whole server run at once, and how many an account
 * starts within a minute. `Admit` counts a check and returns a pass; destroying or replacing the
 * pass calls back into the gate to free the slot. The counts are guarded by one mutex, and a pass
 * holds a plain pointer to the gate, which must outlive it.
 */
#include "server/verify_gate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace kolvant::server {

namespace {

constexpr double kMinute = 60.0;
// A check takes about a second of the server's time: the soonest a busy slot is worth asking
// for again.
constexpr int64_t kBusyRetrySeconds = 1;

}  // namespace

VerifyGate::VerifyGate(VerifyLimits limits, std::function<double()> now)
    : limits_(limits), now_(std::move(now)) {
    // A steady clock keeps changes to the system time from stretching or shortening the minute.
    if (!now_)
        now_ = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
}

VerifyGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), account_(std::move(other.account_)) {}

VerifyGate::Pass& VerifyGate::Pass::operator=(Pass&& other) noexcept {
    if (this != &other) {
        Release();
        gate_ = std::exchange(other.gate_, nullptr);
        account_ = std::move(other.account_);
    }
    return *this;
}

VerifyGate::Pass::~Pass() {
    Release();
}

// `gate_` is cleared before the call, so a slot is given back once however often this runs.
void VerifyGate::Pass::Release() {
    if (gate_) std::exchange(gate_, nullptr)->Release(account_);
}

// The caller must hold `mutex_`. A start exactly 60 seconds old no longer counts, and accounts
// with nothing running or recent are erased so the map does not keep growing.
void VerifyGate::Forget(double now) {
    for (auto it = accounts_.begin(); it != accounts_.end();) {
        Account& a = it->second;
        while (!a.started.empty() && a.started.front() <= now - kMinute) a.started.pop_front();
        it = a.running == 0 && a.started.empty() ? accounts_.erase(it) : std::next(it);
    }
}

VerifyGate::Admission VerifyGate::Admit(const std::string& account) {
    const double now = now_();
    std::lock_guard<std::mutex> lock(mutex_);
    Forget(now);
    Admission refused;
    Account& a = accounts_[account];
    // A limit of 0 or less acts as 1.
    if (a.running >= std::max(limits_.perAccountAtOnce, 1)) {
        refused.status = 429;
        refused.retryAfter = kBusyRetrySeconds;
        refused.message = "A run of yours is being checked; send the next when it is done";
    } else if (static_cast<int>(a.started.size()) >= std::max(limits_.perAccountPerMinute, 1)) {
        refused.status = 429;
        // Waits until the oldest start leaves the window: started at 100.0 and asked at 130.4,
        // 29.6 seconds remain, rounded up to 30.
        refused.retryAfter = std::max<int64_t>(
            1, static_cast<int64_t>(std::ceil(a.started.front() + kMinute - now)));
        refused.message = "Too many runs sent to be checked; try again later";
    } else if (running_ >= std::max(limits_.totalAtOnce, 1)) {
        refused.status = 503;
        refused.retryAfter = kBusyRetrySeconds;
        refused.message = "The server is busy checking other runs; try again shortly";
    }
    if (refused.status != 0) {
        // The lookup above inserts an entry for a new account; a refusal must not leave it behind
        // empty.
        if (a.running == 0 && a.started.empty()) accounts_.erase(account);
        return refused;
    }
    ++a.running;
    ++running_;
    a.started.push_back(now);
    Admission admitted;
    // Moving clears the temporary's gate, so its destructor does not try to lock `mutex_` again
    // while it is held here.
    admitted.pass = Pass(this, account);
    return admitted;
}

void VerifyGate::Release(const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    if (auto it = accounts_.find(account); it != accounts_.end()) --it->second.running;
}

}  // namespace kolvant::server
