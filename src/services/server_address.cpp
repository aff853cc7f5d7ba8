/*
 * Decides whether a server address may be used, from its text alone and without a name lookup.
 * CheckBaseUrl splits the address and judges the scheme, and asks IsLoopbackHost only when that is
 * plain http.
 */
#include "services/server_address.h"

#include <algorithm>

namespace kolvant {

std::optional<ServerAddress> SplitServerAddress(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    ServerAddress a;
    a.scheme = url.substr(0, schemeEnd);
    const auto pathStart = url.find('/', schemeEnd + 3);
    a.origin = url.substr(0, pathStart);
    // A path of /api// becomes /api and a lone slash becomes empty, so paths that begin with a
    // slash can be appended.
    a.prefix = pathStart == std::string::npos ? "" : url.substr(pathStart);
    while (!a.prefix.empty() && a.prefix.back() == '/') a.prefix.pop_back();
    std::string hostPort = a.origin.substr(schemeEnd + 3);
    // With user info before an @, the cut at the first colon could take the user name for the
    // host.
    if (hostPort.empty() || hostPort.find('@') != std::string::npos) return std::nullopt;
    // An IPv6 host has colons of its own, so it ends at the bracket, which stays part of the host.
    if (hostPort[0] == '[') {
        const auto close = hostPort.find(']');
        if (close == std::string::npos) return std::nullopt;
        a.host = hostPort.substr(0, close + 1);
    } else {
        a.host = hostPort.substr(0, hostPort.find(':'));
    }
    if (a.host.empty()) return std::nullopt;
    return a;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    int parts = 0;
    size_t i = 0;
    // Running to i == size() lets a trailing dot yield an empty part, which is refused.
    while (i <= host.size()) {
        const size_t dot = std::min(host.find('.', i), host.size());
        const std::string part = host.substr(i, dot - i);
        // The length and digit tests come first, so stoi gets only one to three digits and cannot
        // throw.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        if (parts == 0 && part != "127") return false;
        ++parts;
        i = dot + 1;
    }
    // Short forms such as 127.1 are refused.
    return parts == 4;
}

// An empty result means accepted; a text is the reason for refusal.
std::optional<std::string> CheckBaseUrl(const std::string& baseUrl) {
    auto a = SplitServerAddress(baseUrl);
    if (!a) return "The server address is malformed";
    if (a->scheme == "https") return std::nullopt;
    if (a->scheme == "http") {
        if (IsLoopbackHost(a->host)) return std::nullopt;
        return "Plain http is only for this machine; the server address must use https";
    }
    return "The server address must use https";
}

}  // namespace kolvant
