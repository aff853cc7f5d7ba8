// The authentication service: guest, e-mail and credential sign-in with the service's own
// error codes.
#pragma once

#include <optional>
#include <string>

#include "backend/auth_error.h"
#include "engine/core/event.h"
#include "services/task.h"

namespace kolvant {

struct AuthUser {
    std::string UserId;
    std::string DisplayName;
    std::string Email;
    std::string ProviderId;  // "anonymous", "password", "google.com", "facebook.com"
    bool IsAnonymous = false;
};

struct AuthResult {
    AuthUser User;
};

/// A provider's proof of identity. The token is checked by the service at sign-in; it is
/// kept in memory only.
class Credential {
public:
    Credential() = default;
    const std::string& Provider() const { return provider_; }
    bool IsValid() const { return !provider_.empty(); }

private:
    friend class GoogleAuthProvider;
    friend class FacebookAuthProvider;
    friend class CredentialAccess;
    Credential(std::string provider, std::string token)
        : provider_(std::move(provider)), token_(std::move(token)) {}
    std::string provider_;
    std::string token_;
};

class GoogleAuthProvider {
public:
    static constexpr const char* ProviderId = "google.com";
    static Credential GetCredential(const std::string& idToken, const std::string& accessToken);
};

class FacebookAuthProvider {
public:
    static constexpr const char* ProviderId = "facebook.com";
    static Credential GetCredential(const std::string& accessToken);
};

/// For the service implementation only: reads a credential's token.
class CredentialAccess {
public:
    static const std::string& Token(const Credential& c) { return c.token_; }
};

class AuthService {
public:
    virtual ~AuthService() = default;
    static AuthService& DefaultInstance();

    /// The signed-in user; a session survives restarts until signed out.
    virtual std::optional<AuthUser> CurrentUser() const = 0;

    /// Returns the signed-in guest when there is one, else creates a new guest.
    virtual Task<AuthResult> SignInAnonymouslyAsync() = 0;
    virtual Task<AuthResult> SignInWithEmailAndPasswordAsync(const std::string& email,
                                                             const std::string& password) = 0;
    /// Creates the account and signs it in.
    virtual Task<AuthResult> CreateUserWithEmailAndPasswordAsync(const std::string& email,
                                                                 const std::string& password) = 0;
    virtual Task<AuthUser> SignInWithCredentialAsync(const Credential& credential) = 0;
    virtual void SignOut() = 0;
    /// Deletes the signed-in account and everything the service holds of it (its sessions,
    /// records, board entries), then signs out.
    virtual Task<Unit> DeleteUserAsync() = 0;

    /// Raised on the main thread whenever the signed-in user changes.
    Event<> StateChanged;
};

}  // namespace kolvant
