// The versioned HTTP API over the back-end core. Handlers keep nothing between requests:
// every fact lives in the store, so any number of servers may share one.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "backend/accounts.h"
#include "backend/identity_tokens.h"
#include "backend/sessions.h"
#include "run/record_bounds.h"
#include "server/store_pool.h"

namespace httplib {
class Server;
}

namespace kolvant::server {

struct ApiOptions {
    std::string signingKey;
    backend::HashCost hashCost = backend::HashCost::Interactive;
    size_t maxBodyBytes = 64 * 1024;
    /// A run's record sent to be verified: as large as the game keeps its own.
    size_t maxRecordBytes = kMaxOutsideRecordBytes;
    double accessLifetime = backend::Sessions::AccessLifetime;
    /// The identity provider's public key and this game's client id at it; without a key,
    /// provider sign-in is refused.
    std::optional<IdentityTokens> providerKey;
    std::string providerAudience;
    /// Boards that take a score only with its run's record, which the server replays.
    std::set<std::string> verifiedOnlyBoards;
};

/// Routes every path of the API onto `http`, and logs one line per request.
void InstallApi(httplib::Server& http, StorePool& pool, const ApiOptions& options);

}  // namespace kolvant::server
