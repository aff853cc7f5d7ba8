// Reading request bodies: JSON no deeper than a limit, checked before the parser recurses.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kolvant::server {

constexpr int kMaxBodyDepth = 40;

/// True when no array or object in `text` nests deeper than `limit`.
bool NestingWithin(const std::string& text, int limit);
/// The parsed body; nullopt when it is not JSON or too deep.
std::optional<nlohmann::json> ParseBody(const std::string& text);

}  // namespace kolvant::server
