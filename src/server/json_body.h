// Reading request bodies: JSON no deeper than a limit, checked before the parser recurses.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kolvant::server {

constexpr int kMaxBodyDepth = 40;

/// The parsed body; nullopt when it is not JSON or too deep (its size is limited before).
std::optional<nlohmann::json> ParseBody(const std::string& text);

}  // namespace kolvant::server
