// Signed identity tokens of the embedded account provider: a JSON payload and its Ed25519
// signature, both base64url. The key pair lives only in memory; tokens expire.
#pragma once

#include <optional>
#include <string>

namespace kolvant {

struct IdentityClaims {
    std::string issuer;    // "accounts" or "facebook"
    std::string audience;  // the client id the token was issued to
    std::string subject;   // stable account id at the provider
    std::string email;
    std::string name;
    double issuedAt = 0;
    double expiresAt = 0;
};

class IdentityTokens {
public:
    /// A fresh key pair.
    IdentityTokens();
    /// The key pair of a 32-byte seed, base64url; nullopt when it is not one.
    static std::optional<IdentityTokens> FromSeed(const std::string& seed);
    /// Checks tokens only, with the provider's public key (base64url); nullopt when it is not one.
    static std::optional<IdentityTokens> FromPublicKey(const std::string& publicKey);
    /// The public key, base64url.
    std::string PublicKey() const;

    /// Empty when only the public key is known.
    std::string Issue(const IdentityClaims& claims) const;
    /// The claims when the signature holds, the issuer and audience match and the token
    /// has not expired at `now`.
    std::optional<IdentityClaims> Verify(const std::string& token, const std::string& issuer,
                                         const std::string& audience, double now) const;

private:
    unsigned char publicKey_[32];
    unsigned char secretKey_[64];
    bool canIssue_ = true;
};

/// A provider account's stable subject id (a hash of its e-mail address).
std::string ProviderSubject(const std::string& email);
/// base64url without padding, both ways.
std::string ToBase64(const unsigned char* data, size_t size);
std::optional<std::string> FromBase64(const std::string& text);
/// Random bytes as lowercase hex.
std::string RandomHex(size_t bytes);

}  // namespace kolvant
