// The signed-in account's tokens on the game's server, kept across starts in a file only the
// player may read, so a returning player is the same account.
#pragma once

#include <optional>
#include <string>

#include "services/auth.h"

namespace kolvant::http {

struct Session {
    AuthUser user;
    std::string accessToken;
    std::string refreshToken;
    double expiresAt = 0;  // the server's clock
    double renewAt = 0;    // this machine's clock: renew from then on
};

/// This machine's clock, seconds since 1970 (sessions follow real time, not a seeded clock).
double RealNow();

class SessionFile {
public:
    /// `path` empty: memory only.
    explicit SessionFile(std::string path) : path_(std::move(path)) {}

    /// The kept session; nothing when there is none or the file is damaged (it is then removed).
    std::optional<Session> Load() const;
    /// Writes it whole, owner-only; false (and one line in the log) when it cannot.
    bool Save(const Session& session) const;
    void Remove() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace kolvant::http
