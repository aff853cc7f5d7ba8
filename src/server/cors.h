// Cross-origin answers for the game's page when it is served from another origin than the API:
// only the origins the operator lists are answered; every other page stays refused by its
// browser.
#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace kolvant::server {

/// Why `origin` cannot be listed (empty when it can): scheme://host[:port] exactly, http or
/// https, nothing after the host. "*" is refused: answers carry a player's bearer token.
std::string CheckCorsOrigin(const std::string& origin);

/// Adds the cross-origin headers to every answer to a listed origin and answers its preflight
/// requests. Nothing is installed for an empty list.
void InstallCors(httplib::Server& http, const std::vector<std::string>& allowedOrigins);

}  // namespace kolvant::server
