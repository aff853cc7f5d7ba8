// Bounds the server's replays of uploaded runs: each costs a whole run's simulation, so an
// account may have only a few checked at once and a few a minute, and the server holds only a
// few at once in all, leaving its worker threads to the other routes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kolvant::server {

struct VerifyLimits {
    /// Checks one account may have running or waiting at once.
    int perAccountAtOnce = 1;
    /// Checks one account may start in any minute.
    int perAccountPerMinute = 6;
    /// Checks running or waiting at once on the whole server (replays run one at a time).
    int totalAtOnce = 2;
};

class VerifyGate {
public:
    /// `now` gives seconds on any steady scale; empty: the system's steady clock.
    explicit VerifyGate(VerifyLimits limits, std::function<double()> now = {});

    /// A check let through; the gate counts it until this is gone.
    class Pass {
    public:
        Pass() = default;
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        friend class VerifyGate;
        Pass(VerifyGate* gate, std::string account) : gate_(gate), account_(std::move(account)) {}
        void Release();
        VerifyGate* gate_ = nullptr;
        std::string account_;
    };

    struct Admission {
        Pass pass;
        /// When refused: 429 (this account's limits) or 503 (the server's), the whole seconds
        /// to wait before asking again, and why.
        int status = 0;
        int64_t retryAfter = 0;
        std::string message;
    };
    Admission Admit(const std::string& account);

private:
    struct Account {
        int running = 0;
        std::deque<double> started;  // within the last minute
    };
    void Release(const std::string& account);
    void Forget(double now);

    VerifyLimits limits_;
    std::function<double()> now_;
    std::mutex mutex_;
    int running_ = 0;
    std::unordered_map<std::string, Account> accounts_;
};

}  // namespace kolvant::server
