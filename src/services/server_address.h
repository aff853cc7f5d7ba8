// The game's server address: its parts, and whether the game may talk to it.
#pragma once

#include <optional>
#include <string>

namespace kolvant {

struct ServerAddress {
    std::string scheme, host, origin, prefix;
};

/// The parts of "scheme://host[:port][/prefix]"; nothing when it is not such an address.
std::optional<ServerAddress> SplitServerAddress(const std::string& url);

/// 127.0.0.0/8, localhost or [::1].
bool IsLoopbackHost(const std::string& host);

/// Whether `baseUrl` may be used: https anywhere, plain http only to this machine.
/// Gives the reason when it may not.
std::optional<std::string> CheckBaseUrl(const std::string& baseUrl);

}  // namespace kolvant
