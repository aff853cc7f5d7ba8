// Accounts: guests, e-mail and password (stored only as Argon2id hashes), and accounts of an
// identity provider whose tokens are verified, never trusted as text. Failures carry the
// authentication service's error codes.
#pragma once

#include <optional>
#include <string>

#include "backend/auth_error.h"
#include "backend/identity_tokens.h"
#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

struct Account {
    std::string uid;
    std::string displayName;
    std::string email;
    std::string provider;  // "anonymous", "password", "google.com", "facebook.com"
    bool anonymous = false;
};

/// How much work a password hash costs: Interactive for players, Minimum for tests.
enum class HashCost { Interactive, Minimum };

class Accounts {
public:
    Accounts(Store& store, HashCost cost = HashCost::Interactive);

    Result<Account> CreateGuest(double now);
    Result<Account> CreateWithPassword(const std::string& email, const std::string& password,
                                       double now);
    Result<Account> SignInWithPassword(const std::string& email, const std::string& password);
    /// Checks the provider's token with `tokens` (issued to `audience`, unexpired at `now`);
    /// the provider's first sign-in creates the account.
    Result<Account> SignInWithProvider(const std::string& provider, const std::string& token,
                                       const IdentityTokens& tokens, const std::string& audience,
                                       double now);
    std::optional<Account> Find(const std::string& uid);
    /// Removes the account and every row that belongs to it.
    bool Delete(const std::string& uid);

    static bool IsValidEmail(const std::string& email);

private:
    bool Insert(const Account& a, const std::string* email, const std::string* hash,
                const std::string* subject, double now);

    Store& store_;
    unsigned long long opsLimit_;
    size_t memLimit_;
};

Error AuthFailure(AuthError code, std::string message);

}  // namespace kolvant::backend
