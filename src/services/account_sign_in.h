// The account-provider sign-in plug-in: yields a signed ID token for the provider account
// chosen on the device.
#pragma once

#include <string>

#include "services/task.h"

namespace kolvant {

enum class SignInStatus {
    Success = 0,
    Canceled,
    Interrupted,
    NetworkError,
    DeveloperError,
    SignInRequired,
    Error,
};
const char* ToString(SignInStatus status);

struct SignInConfiguration {
    std::string WebClientId;
    bool RequestEmail = false;
    bool RequestIdToken = false;
    bool UseGameSignIn = false;
};

struct SignInUser {
    std::string UserId;
    std::string DisplayName;
    std::string Email;
    std::string IdToken;  // empty unless requested
};

/// Failed tasks carry code = the SignInStatus and one inner error with the same status
/// and message.
class AccountSignIn {
public:
    virtual ~AccountSignIn() = default;
    static AccountSignIn& DefaultInstance();

    SignInConfiguration Configuration;

    virtual Task<SignInUser> SignIn() = 0;
    /// Succeeds only for an account signed in before and not signed out since.
    virtual Task<SignInUser> SignInSilently() = 0;
    virtual void SignOut() = 0;
    /// Signs out and forgets that the game was granted access.
    virtual void Disconnect() = 0;
};

}  // namespace kolvant
