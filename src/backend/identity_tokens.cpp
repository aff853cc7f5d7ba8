/*
 * Issues and checks signed tokens of the form payload.signature, with both halves in base64url.
 * The signature covers the JSON bytes themselves, not their encoded form, so Verify decodes first,
 * checks the signature next and parses the JSON only after that. An object made from a public key
 * alone can verify but not issue. The helpers at the end make hex ids and random strings with the
 * same library.
 */
#include "backend/identity_tokens.h"
#include "backend/json_limits.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace kolvant {

std::string ToBase64(const unsigned char* data, size_t size) {
    // The length from the library includes the closing zero byte: 3 input bytes need 4 characters
    // and get a buffer of 5. The resize below cuts that byte off again.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                    '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// Decoded data is never longer than its text, so a buffer of the text's size is enough. No
// characters are skipped and no end pointer is passed, so padding, spaces or anything left over
// make the decoding fail.
std::optional<std::string> FromBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

// The two factories below build on this constructor too, so the library is initialised for their
// objects as well; they then overwrite the random pair made here.
IdentityTokens::IdentityTokens() {
    if (sodium_init() < 0) std::abort();  // no safe way on without a random source
    crypto_sign_keypair(publicKey_, secretKey_);
}

std::optional<IdentityTokens> IdentityTokens::FromSeed(const std::string& seed) {
    auto raw = FromBase64(seed);
    if (!raw || raw->size() != crypto_sign_SEEDBYTES) return std::nullopt;
    IdentityTokens t;
    crypto_sign_seed_keypair(t.publicKey_, t.secretKey_,
                             reinterpret_cast<const unsigned char*>(raw->data()));
    // The secret key can be derived again from the seed, so the decoded copy is wiped.
    sodium_memzero(raw->data(), raw->size());
    return t;
}

std::optional<IdentityTokens> IdentityTokens::FromPublicKey(const std::string& publicKey) {
    auto raw = FromBase64(publicKey);
    if (!raw || raw->size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
    IdentityTokens t;
    std::copy(raw->begin(), raw->end(), t.publicKey_);
    // The constructor left a random secret key that does not belong to this public key. It is
    // wiped, and canIssue_ is what makes Issue return an empty string.
    sodium_memzero(t.secretKey_, sizeof t.secretKey_);
    t.canIssue_ = false;
    return t;
}

std::string IdentityTokens::PublicKey() const {
    return ToBase64(publicKey_, sizeof publicKey_);
}

std::string IdentityTokens::Issue(const IdentityClaims& c) const {
    if (!canIssue_) return {};
    nlohmann::json payload = {{"iss", c.issuer},   {"aud", c.audience}, {"sub", c.subject},
                              {"email", c.email},  {"name", c.name},    {"iat", c.issuedAt},
                              {"exp", c.expiresAt}};
    // With the replace handler, a name or address with invalid UTF-8 still gives a payload instead
    // of an exception.
    const std::string body = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(body.data()),
                         body.size(), secretKey_);
    return ToBase64(reinterpret_cast<const unsigned char*>(body.data()), body.size()) + "." +
           ToBase64(sig, sizeof sig);
}

// Every failure gives the same nullopt, so a caller cannot tell a bad signature from an expired
// token.
std::optional<IdentityClaims> IdentityTokens::Verify(const std::string& token,
                                                     const std::string& issuer,
                                                     const std::string& audience,
                                                     double now) const {
    const auto dot = token.find('.');
    // The length is checked before anything is decoded. The split is at the first dot; a second
    // one would land in the signature half, where FromBase64 refuses it.
    if (dot == std::string::npos || token.size() > 8192) return std::nullopt;
    auto body = FromBase64(token.substr(0, dot));
    auto sig = FromBase64(token.substr(dot + 1));
    if (!body || !sig || sig->size() != crypto_sign_BYTES) return std::nullopt;
    // Has to stay ahead of the parsing, so that only bytes signed with the matching key reach the
    // JSON code.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(body->data()),
                                    body->size(), publicKey_) != 0)
        return std::nullopt;
    std::string why;
    auto parsed = ParseJsonWithin(*body, why, {8192, 4});
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& j = *parsed;
    IdentityClaims c;
    // at() throws for a missing member and get() for a wrong type. E-mail and name may be missing
    // and then stay empty, but a wrong type there throws as well.
    try {
        c.issuer = j.at("iss").get<std::string>();
        c.audience = j.at("aud").get<std::string>();
        c.subject = j.at("sub").get<std::string>();
        c.email = j.value("email", "");
        c.name = j.value("name", "");
        c.issuedAt = j.at("iat").get<double>();
        c.expiresAt = j.at("exp").get<double>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (c.issuer != issuer || c.audience != audience || c.subject.empty()) return std::nullopt;
    // The expiry moment itself is already too late: with exp = 1000 a token holds at 999.9 and
    // fails at 1000.
    if (now >= c.expiresAt) return std::nullopt;
    return c;
}

// The 16-byte hash gives 32 hex digits and has no key or salt, so the same address gives the same
// id in every process. The bytes are hashed as they come, so another letter case gives another id.
std::string ProviderSubject(const std::string& email) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(email.data()),
                       email.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string RandomHex(size_t bytes) {
    // This function can run before any IdentityTokens exists, so it initialises the library
    // itself; repeated calls do no harm.
    if (sodium_init() < 0) std::abort();
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), bytes);
    // The extra character is for the zero byte the library writes: 32 bytes need 65 characters
    // here and 64 after the resize.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                   bytes);
    hex.resize(bytes * 2);
    return hex;
}

}  // namespace kolvant
