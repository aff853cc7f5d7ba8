// Bounds on JSON that comes from outside the program (files, answers, settings): the parse and
// everything that walks the result afterwards recurse per level, so depth is checked first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kolvant {

struct JsonLimits {
    std::size_t maxBytes = 1 << 20;
    int maxDepth = 64;
};

/// Trees the store wrote itself: only a damaged file comes near this, and it must not exhaust
/// the stack.
inline constexpr JsonLimits kStoredTreeLimits{std::size_t(1) << 30, 1024};

/// Why `text` would not be parsed under `limits` (empty when it may be). Counts nesting without
/// parsing, so a document of any depth costs one pass and no stack.
std::string CheckJsonLimits(std::string_view text, const JsonLimits& limits = {});

/// The parsed document, or nothing with `error` saying why: past a limit or not JSON.
std::optional<nlohmann::json> ParseJsonWithin(std::string_view text, std::string& error,
                                              const JsonLimits& limits = {});

}  // namespace kolvant
