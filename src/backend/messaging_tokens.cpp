/*
 * Creates device tokens, checks their form and stores each with its optional owner. The token is
 * the key of the table, so a device has one row whoever is signed in.
 */
#include "backend/messaging_tokens.h"

#include <algorithm>

#include "backend/identity_tokens.h"

namespace kolvant::backend {

// 32 random bytes give the 64 lowercase hex digits that IsValidToken demands; the two must change
// together.
std::string MessagingTokens::NewToken() {
    return RandomHex(32);
}

bool MessagingTokens::IsValidToken(const std::string& t) {
    return t.size() == 64 && std::all_of(t.begin(), t.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

Result<Done> MessagingTokens::Register(const std::string& token,
                                       const std::optional<std::string>& uid, double now) {
    if (!IsValidToken(token)) return Error{400, "Invalid messaging token"};
    // Without a user the owner is stored as null, and registering a token again that way clears
    // its earlier owner.
    const Store::Value owner = uid ? Store::Value(*uid) : Store::Value(nullptr);
    if (!store_.Exec(
            "INSERT INTO messaging_tokens(token, uid, registered) VALUES(?, ?, ?) "
            "ON CONFLICT(token) DO UPDATE SET uid = excluded.uid, registered = excluded.registered",
            {token, owner, now}))
        return Error{500, "The token could not be stored"};
    return Done{};
}

// Oldest registration first. A failed read looks the same as a user without tokens.
std::vector<std::string> MessagingTokens::TokensOf(const std::string& uid) {
    std::vector<std::string> out;
    if (auto rows = store_.Query(
            "SELECT token FROM messaging_tokens WHERE uid = ? ORDER BY registered", {uid}))
        for (auto& r : *rows) out.push_back(Store::AsText(r[0]));
    return out;
}

}  // namespace kolvant::backend
