// Error codes of the authentication service, in its own numbering; the game turns the
// listed ones into messages.
#pragma once

namespace kolvant {

enum class AuthError {
    Failure = 1,
    InternalError = 2,
    InvalidCredential = 3,
    EmailAlreadyInUse = 8,
    InvalidEmail = 11,
    WrongPassword = 12,
    UserNotFound = 14,
    NetworkRequestFailed = 20,
    WeakPassword = 23,
    MissingEmail = 37,
    MissingPassword = 38,
};

}  // namespace kolvant
