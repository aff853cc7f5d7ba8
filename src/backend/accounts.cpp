/*
 * Creates, finds, signs in and deletes accounts kept as rows of auth_users. The password paths
 * check their input and look the row up by lower-cased address, while provider sign-in verifies
 * the token before it reads the database and then matches on provider and subject. New accounts of
 * each kind go through Insert, and returning ones are read back through Find. The constructor
 * readies libsodium and fixes the hashing limits that CreateWithPassword uses later.
 */
#include "backend/accounts.h"

#include <sodium.h>

#include <algorithm>

namespace kolvant::backend {

namespace {

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, hence the unsigned char for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The first problem wins, so two empty fields report the missing address. The length rule for
// passwords is left to CreateWithPassword, because at sign-in a short password is simply a wrong
// one.
std::optional<Error> CheckInput(const std::string& email, const std::string& password) {
    if (email.empty())
        return AuthFailure(AuthError::MissingEmail, "An e-mail address must be provided.");
    if (password.empty())
        return AuthFailure(AuthError::MissingPassword, "A password must be provided.");
    if (!Accounts::IsValidEmail(email))
        return AuthFailure(AuthError::InvalidEmail, "The e-mail address is badly formatted.");
    return std::nullopt;
}

// Keeps an absent value as NULL and not as an empty text, so a lookup with `email = ?` cannot
// match an account without an address.
Store::Value OrNull(const std::string* s) {
    return s ? Store::Value(*s) : Store::Value(nullptr);
}

}  // namespace

Error AuthFailure(AuthError code, std::string message) {
    return {static_cast<int>(code), std::move(message)};
}

Accounts::Accounts(Store& store, HashCost cost) : store_(store) {
    // A second call returns 1, not an error, so several Accounts may be built in one process.
    if (sodium_init() < 0) std::abort();  // no safe way on without a random source
    const bool minimum = cost == HashCost::Minimum;
    opsLimit_ =
        minimum ? crypto_pwhash_argon2id_OPSLIMIT_MIN : crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
    memLimit_ =
        minimum ? crypto_pwhash_argon2id_MEMLIMIT_MIN : crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;
}

bool Accounts::IsValidEmail(const std::string& email) {
    if (email.size() > 254) return false;
    const auto at = email.find('@');
    // Exactly one @, with something before it.
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    // Only the first dot and the last character are looked at: a.com passes, localhost, .com and
    // a.com. do not, and a..com does.
    if (domain.empty() || dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    // As unsigned values, UTF-8 bytes are above 0x7f and pass; as signed ones they would be
    // negative and fail the first test.
    return std::none_of(email.begin(), email.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7f || c == '(' || c == ')' || c == ',' || c == ';' || c == '<' ||
               c == '>' || c == '"' || c == '\\';
    });
}

Result<Account> Accounts::CreateGuest(double now) {
    // The provider text matters beyond display: Find derives the anonymous flag from it.
    Account a{RandomHex(14), "", "", "anonymous", true};
    if (!Insert(a, nullptr, nullptr, nullptr, now))
        return AuthFailure(AuthError::InternalError, "Could not create the guest");
    return a;
}

Result<Account> Accounts::CreateWithPassword(const std::string& email, const std::string& password,
                                             double now) {
    if (auto e = CheckInput(email, password)) return *e;
    // Counts bytes, not letters: three two-byte letters are enough.
    if (password.size() < 6)
        return AuthFailure(AuthError::WeakPassword,
                           "The password must be 6 characters long or more.");
    const std::string lowered = Lower(email);
    // Asked before hashing, so a taken address does not cost an Argon2 run.
    auto rows = store_.Query("SELECT 1 FROM auth_users WHERE email = ?", {lowered});
    if (rows && !rows->empty())
        return AuthFailure(AuthError::EmailAlreadyInUse, "The e-mail address is already in use.");
    std::string hash(crypto_pwhash_STRBYTES, '\0');
    // Fails when the memory the limit asks for cannot be had.
    if (crypto_pwhash_str_alg(hash.data(), password.data(), password.size(), opsLimit_, memLimit_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return AuthFailure(AuthError::InternalError, "Out of memory");
    // libsodium ends the hash with a zero inside the fixed-size buffer; the cut keeps the padding
    // out of the database.
    hash.resize(std::char_traits<char>::length(hash.c_str()));
    Account a{RandomHex(14), "", lowered, "password", false};
    if (!Insert(a, &lowered, &hash, nullptr, now)) {
        // Another request may have taken the address between the check and the insert.
        rows = store_.Query("SELECT 1 FROM auth_users WHERE email = ?", {lowered});
        if (rows && !rows->empty())
            return AuthFailure(AuthError::EmailAlreadyInUse,
                               "The e-mail address is already in use.");
        return AuthFailure(AuthError::InternalError, "Could not create the account");
    }
    return a;
}

Result<Account> Accounts::SignInWithPassword(const std::string& email,
                                             const std::string& password) {
    if (auto e = CheckInput(email, password)) return *e;
    auto rows =
        store_.Query("SELECT uid, password_hash FROM auth_users WHERE email = ?", {Lower(email)});
    if (!rows || rows->empty())
        return AuthFailure(AuthError::UserNotFound, "There is no user record for this e-mail.");
    // Only CreateWithPassword fills the email column, and it stores a hash with it, so a row found
    // by address has one.
    const std::string hash = Store::AsText((*rows)[0][1]);
    // The salt and the limits are read from the stored hash, so accounts made under either
    // HashCost still verify.
    if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0)
        return AuthFailure(AuthError::WrongPassword, "The password is invalid.");
    auto account = Find(Store::AsText((*rows)[0][0]));
    if (!account) return AuthFailure(AuthError::InternalError, "Lost account");
    return *account;
}

Result<Account> Accounts::SignInWithProvider(const std::string& provider, const std::string& token,
                                             const IdentityTokens& tokens,
                                             const std::string& audience, double now) {
    // An unknown provider gets no issuer, so no claims are made and it ends in the same error as a
    // bad token.
    const char* issuer = provider == "google.com"     ? "accounts"
                         : provider == "facebook.com" ? "facebook"
                                                      : nullptr;
    std::optional<IdentityClaims> claims;
    if (issuer) claims = tokens.Verify(token, issuer, audience, now);
    if (!claims)
        return AuthFailure(AuthError::InvalidCredential,
                           "The supplied credential is malformed or has expired.");
    // The subject identifies the person, as names and addresses can change at the provider. It is
    // unique only within one provider, so both columns are compared.
    auto rows =
        store_.Query("SELECT uid FROM auth_users WHERE provider = ? AND provider_subject = ?",
                     {provider, claims->subject});
    if (rows && !rows->empty())
        if (auto account = Find(Store::AsText((*rows)[0][0]))) return *account;
    Account fresh{RandomHex(14), claims->name, claims->email, provider, false};
    // The e-mail column stays NULL even when the claims carry an address, so this account cannot
    // take an address from a password account. The address is only in the returned copy.
    if (!Insert(fresh, nullptr, nullptr, &claims->subject, now))
        return AuthFailure(AuthError::InternalError, "Could not create the account");
    return fresh;
}

std::optional<Account> Accounts::Find(const std::string& uid) {
    // COALESCE turns the NULL address of guests and provider accounts into an empty text.
    auto rows = store_.Query(
        "SELECT uid, display_name, COALESCE(email, ''), provider FROM auth_users WHERE uid = ?",
        {uid});
    if (!rows || rows->empty()) return std::nullopt;
    const auto& r = (*rows)[0];
    Account a{Store::AsText(r[0]), Store::AsText(r[1]), Store::AsText(r[2]), Store::AsText(r[3]),
              false};
    a.anonymous = a.provider == "anonymous";
    return a;
}

bool Accounts::Delete(const std::string& uid) {
    Transaction tx(store_);
    if (!tx.IsOpen()) return false;
    // Each statement has one placeholder for the uid, though some tables call the column player.
    // The account row goes last, after the rows that refer to it. A new table with rows per
    // account needs its line here.
    for (const char* sql :
         {"DELETE FROM sessions WHERE uid = ?", "DELETE FROM user_records WHERE uid = ?",
          "DELETE FROM damaged_user_records WHERE uid = ?",
          "DELETE FROM leaderboard_entries WHERE player = ?",
          "DELETE FROM run_records WHERE player = ?", "DELETE FROM messaging_tokens WHERE uid = ?",
          "DELETE FROM auth_users WHERE uid = ?"})
        if (!store_.Exec(sql, {uid})) return false;
    // Reached only when all seven deletes succeeded.
    return tx.Commit();
}

// The address written is the one behind `email`; `a.email` is not read, so callers decide
// separately what is stored and what is returned.
bool Accounts::Insert(const Account& a, const std::string* email, const std::string* hash,
                      const std::string* subject, double now) {
    return store_.Exec(
        "INSERT INTO auth_users(uid, email, password_hash, display_name, provider, "
        "provider_subject, created) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)",
        {a.uid, OrNull(email), OrNull(hash), a.displayName, a.provider, OrNull(subject), now});
}

}  // namespace kolvant::backend
