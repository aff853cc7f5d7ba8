/*
 * Scans JSON text once with a small state machine that tracks strings and counts open brackets,
 * then parses only what stayed within the limits.
 */
#include "backend/json_limits.h"

namespace kolvant {

std::string CheckJsonLimits(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes)
        return "larger than " + std::to_string(limits.maxBytes) + " bytes";
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Brackets inside strings must not count as nesting.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // With maxDepth = 2, [[1]] passes and the third bracket of [[[ is refused.
                if (++depth > limits.maxDepth)
                    return "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
                break;
            case ']':
            case '}':
                // A stray closing bracket must not push the count below zero, or later nesting
                // would be undercounted. The parser rejects such text afterwards.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return {};
}

// `error` is overwritten on each call and is empty on success.
std::optional<nlohmann::json> ParseJsonWithin(std::string_view text, std::string& error,
                                              const JsonLimits& limits) {
    error = CheckJsonLimits(text, limits);
    if (!error.empty()) return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    return doc;
}

}  // namespace kolvant
