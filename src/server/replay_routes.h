// Verified scores: a best uploaded with its run's record is replayed before it reaches the
// board, and any board entry's record can be fetched to watch.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "server/store_pool.h"
#include "server/verify_gate.h"

namespace httplib {
class Server;
}

namespace kolvant::server {

struct ReplayRouteOptions {
    std::string signingKey;
    /// The version whose records this server can replay.
    std::string version = KOLVANT_VERSION;
    /// How many checks an account and the server may have at once and in a minute.
    VerifyLimits limits;
    /// The limits' clock (seconds); empty: the system's.
    std::function<double()> limitsClock;
};

/// POST /v1/boards/{board}/verified-entries?username=&extra=&score= with the record as the
/// body; GET /v1/boards/{board}/records?username=[&score=] gives the record of that entry.
void InstallReplayRoutes(httplib::Server& http, StorePool& pool, const ReplayRouteOptions& options);

}  // namespace kolvant::server
