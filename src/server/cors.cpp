/*
 * Both hooks share one immutable set and compare the Origin header with it as exact text, so a
 * different port or letter case does not match. The post-routing hook runs on preflight answers
 * too, which is why the OPTIONS route never sets Access-Control-Allow-Origin itself.
 */
#include "server/cors.h"

#include <httplib.h>

#include <memory>
#include <regex>
#include <set>

namespace kolvant::server {

std::string CheckCorsOrigin(const std::string& origin) {
    static const std::regex kOrigin(
        R"(https?://([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?)");
    if (origin == "*") return "\"*\" would let any page act for a signed-in player; list origins";
    if (!std::regex_match(origin, kOrigin))
        return "\"" + origin +
               "\" is not an origin: scheme://host[:port], for example https://play.example.org";
    return {};
}

void InstallCors(httplib::Server& http, const std::vector<std::string>& allowedOrigins) {
    if (allowedOrigins.empty()) return;
    // Shared ownership keeps the set alive in both handlers after this function returns.
    auto allowed =
        std::make_shared<const std::set<std::string>>(allowedOrigins.begin(), allowedOrigins.end());
    http.set_post_routing_handler([allowed](const httplib::Request& req, httplib::Response& res) {
        // Caches must keep one origin's answer from another's.
        res.set_header("Vary", "Origin");
        const std::string origin = req.get_header_value("Origin");
        if (origin.empty() || !allowed->count(origin)) return;
        res.set_header("Access-Control-Allow-Origin", origin);
    });
    // Preflights: the browser asks before it sends a token or a JSON body across origins.
    http.Options(R"(/.*)", [allowed](const httplib::Request& req, httplib::Response& res) {
        res.status = 204;
        // An unlisted origin still gets 204, but without the permissions its browser needs to go
        // on.
        if (!allowed->count(req.get_header_value("Origin"))) return;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
    });
}

}  // namespace kolvant::server
