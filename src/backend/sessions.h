// Sessions of the hosted back end: short-lived access tokens signed with the operator's key
// (checked without a lookup but for revocation), and refresh tokens kept only as hashes.
// Signing out or deleting the account revokes them.
#pragma once

#include <string>

#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

struct SessionTokens {
    std::string accessToken;
    std::string refreshToken;
    double accessExpires = 0;
};

struct SessionIdentity {
    std::string uid;
    std::string sessionId;
};

class Sessions {
public:
    static constexpr size_t KeySize = 32;
    static constexpr double AccessLifetime = 15 * 60;
    static constexpr double RefreshLifetime = 60 * 86400;

    /// `key` holds KeySize secret bytes; access tokens last `accessLifetime` seconds.
    Sessions(Store& store, std::string key, double accessLifetime = AccessLifetime)
        : store_(store), key_(std::move(key)), accessLifetime_(accessLifetime) {}

    Result<SessionTokens> Open(const std::string& uid, double now);
    /// The session an access token stands for; 401 when forged, expired or revoked.
    Result<SessionIdentity> Authenticate(const std::string& accessToken, double now);
    /// New tokens for a valid refresh token; the old refresh token stops working.
    Result<SessionTokens> Refresh(const std::string& refreshToken, double now);
    Result<Done> Revoke(const std::string& sessionId);
    Result<Done> RevokeAll(const std::string& uid);

private:
    std::string Sign(const std::string& payload) const;
    SessionTokens Issue(const std::string& uid, const std::string& sessionId,
                        const std::string& secret, double now) const;

    Store& store_;
    std::string key_;
    double accessLifetime_;
};

/// Too many failed passwords for one key (an account, an address): each failure past the
/// first few doubles the wait before the next attempt is heard.
class SignInThrottle {
public:
    static constexpr int FreeFailures = 5;
    static constexpr double MaxDelay = 15 * 60;

    explicit SignInThrottle(Store& store) : store_(store) {}
    /// Seconds to wait before `key` may try again; 0 when it may now.
    double RetryAfter(const std::string& key, double now);
    void Failed(const std::string& key, double now);
    void Succeeded(const std::string& key);

private:
    Store& store_;
};

}  // namespace kolvant::backend
