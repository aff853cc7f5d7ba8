/*
 * Issues, checks, renews and revokes sign-in sessions, and slows repeated failed sign-ins. A
 * session is one row in the store: Open inserts it, Refresh replaces its secret's hash, and the
 * revoke methods set a flag that Authenticate and Refresh both read. The access token is a base64
 * payload, a dot and its MAC; the refresh token is the session id, a dot and a secret.
 * SignInThrottle is separate and keeps its own table of failure counts.
 */
#include "backend/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "backend/identity_tokens.h"

namespace kolvant::backend {

namespace {

Error Unauthorized(std::string message) {
    return {401, std::move(message)};
}

// Unkeyed and unsalted, so the same secret gives the same text and Refresh can compare it with the
// stored one.
std::string HashSecret(const std::string& secret) {
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return ToBase64(hash, sizeof hash);
}

}  // namespace

// The MAC covers the base64 text as sent, so Authenticate can check it before decoding anything.
std::string Sessions::Sign(const std::string& payload) const {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()),
                                key_.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(payload.data()),
                                  payload.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return ToBase64(mac, sizeof mac);
}

// Writes nothing to the store; callers save the session first. Expiry is rounded down to a whole
// second: with the default 900 seconds, now = 1000.7 gives 1900. Neither base64 nor a hex id
// contains a dot, so the first dot splits either token.
SessionTokens Sessions::Issue(const std::string& uid, const std::string& sessionId,
                              const std::string& secret, double now) const {
    const double expires = std::floor(now + accessLifetime_);
    const std::string body =
        nlohmann::json{{"sid", sessionId}, {"uid", uid}, {"exp", expires}}.dump();
    const std::string payload =
        ToBase64(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    return {payload + "." + Sign(payload), sessionId + "." + secret, expires};
}

Result<SessionTokens> Sessions::Open(const std::string& uid, double now) {
    const std::string id = RandomHex(16);
    const std::string secret = RandomHex(32);
    if (!store_.Exec("INSERT INTO sessions(id, uid, refresh_hash, created, expires, revoked) "
                     "VALUES(?, ?, ?, ?, ?, 0)",
                     {id, uid, HashSecret(secret), now, now + RefreshLifetime}))
        return Error{500, "The session could not be stored"};
    return Issue(uid, id, secret, now);
}

Result<SessionIdentity> Sessions::Authenticate(const std::string& token, double now) {
    const auto dot = token.find('.');
    if (token.size() > 1024 || dot == std::string::npos) return Unauthorized("Malformed token");
    const std::string payload = token.substr(0, dot);
    const std::string mac = Sign(payload);
    const std::string given = token.substr(dot + 1);
    // sodium_memcmp reads the same number of bytes from both sides, so the lengths must be equal
    // first; its timing does not depend on where they differ.
    if (given.size() != mac.size() || sodium_memcmp(given.data(), mac.data(), mac.size()) != 0)
        return Unauthorized("Invalid token");
    auto body = FromBase64(payload);
    // With exceptions off, bad JSON gives a discarded value, which fails is_object just as the
    // null from a failed decode does.
    auto j = body ? nlohmann::json::parse(*body, nullptr, false) : nlohmann::json();
    if (!j.is_object() || !j.contains("sid") || !j.contains("uid") || !j.contains("exp") ||
        !j["sid"].is_string() || !j["uid"].is_string() || !j["exp"].is_number())
        return Unauthorized("Invalid token");
    if (now >= j["exp"].get<double>()) return Unauthorized("Expired token");
    SessionIdentity id{j["uid"].get<std::string>(), j["sid"].get<std::string>()};
    // The signature cannot show a revocation, so the row is read on each call. A missing row
    // counts as revoked.
    auto rows = store_.Query("SELECT revoked FROM sessions WHERE id = ? AND uid = ?",
                             {id.sessionId, id.uid});
    if (!rows) return Error{500, "The session could not be read"};
    if (rows->empty() || Store::AsInt((*rows)[0][0]) != 0) return Unauthorized("Revoked token");
    return id;
}

Result<SessionTokens> Sessions::Refresh(const std::string& refreshToken, double now) {
    const auto dot = refreshToken.find('.');
    if (refreshToken.size() > 256 || dot == std::string::npos)
        return Unauthorized("Malformed token");
    const std::string id = refreshToken.substr(0, dot);
    const std::string secret = refreshToken.substr(dot + 1);
    // The read, the checks and the replacement share one transaction; an early return leaves
    // before Commit, with nothing changed.
    Transaction tx(store_);
    if (!tx.IsOpen()) return Error{500, "The session could not be read"};
    auto rows =
        store_.Query("SELECT uid, refresh_hash, expires, revoked FROM sessions WHERE id = ?", {id});
    if (!rows) return Error{500, "The session could not be read"};
    if (rows->empty()) return Unauthorized("Unknown token");
    const auto& r = (*rows)[0];
    const std::string stored = Store::AsText(r[1]);
    const std::string hash = HashSecret(secret);
    if (stored.size() != hash.size() || sodium_memcmp(stored.data(), hash.data(), hash.size()) != 0)
        return Unauthorized("Invalid token");
    // Revocation and expiry are reported only after the secret has matched.
    if (Store::AsInt(r[3]) != 0) return Unauthorized("Revoked token");
    if (now >= Store::AsReal(r[2])) return Unauthorized("Expired token");
    const std::string uid = Store::AsText(r[0]);
    const std::string fresh = RandomHex(32);
    // The id stays and only the secret changes, so access tokens already issued run on until they
    // expire. Each refresh also moves the session's end to a full RefreshLifetime from now.
    if (!store_.Exec("UPDATE sessions SET refresh_hash = ?, expires = ? WHERE id = ?",
                     {HashSecret(fresh), now + RefreshLifetime, id}) ||
        !tx.Commit())
        return Error{500, "The session could not be stored"};
    return Issue(uid, id, fresh, now);
}

Result<Done> Sessions::Revoke(const std::string& sessionId) {
    // An id that matches no row is a success too.
    if (!store_.Exec("UPDATE sessions SET revoked = 1 WHERE id = ?", {sessionId}))
        return Error{500, "The session could not be stored"};
    return Done{};
}

Result<Done> Sessions::RevokeAll(const std::string& uid) {
    if (!store_.Exec("UPDATE sessions SET revoked = 1 WHERE uid = ?", {uid}))
        return Error{500, "The session could not be stored"};
    return Done{};
}

double SignInThrottle::RetryAfter(const std::string& key, double now) {
    auto rows = store_.Query("SELECT failures, last FROM sign_in_failures WHERE key = ?", {key});
    if (!rows || rows->empty()) return 0;
    const int64_t failures = Store::AsInt((*rows)[0][0]);
    if (failures < FreeFailures) return 0;
    // The fifth failure waits 1 second, the sixth 2, the fourteenth 512; the fifteenth would be
    // 1024 and is capped at 900.
    const double delay =
        std::min(MaxDelay, std::pow(2.0, static_cast<double>(failures - FreeFailures)));
    // The wait runs from the last failure: 7 failures, the last at 1000, leave 3 seconds at 1001.
    // Once it has passed, the result is clamped to 0.
    return std::max(0.0, Store::AsReal((*rows)[0][1]) + delay - now);
}

void SignInThrottle::Failed(const std::string& key, double now) {
    // The store adds the one itself, so no count is read here first. The table name before
    // `failures` is needed because PostgreSQL finds the bare column ambiguous beside `excluded`.
    store_.Exec(
        "INSERT INTO sign_in_failures(key, failures, last) VALUES(?, 1, ?) "
        "ON CONFLICT(key) DO UPDATE SET failures = sign_in_failures.failures + 1, last = "
        "excluded.last",
        {key, now});
}

void SignInThrottle::Succeeded(const std::string& key) {
    // Removing the row restarts the count, so the free failures are available again.
    store_.Exec("DELETE FROM sign_in_failures WHERE key = ?", {key});
}

}  // namespace kolvant::backend
