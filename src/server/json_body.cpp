/*
 * Only nesting depth limits parsing here: the size limit passed is the text's own length.
 */
#include "server/json_body.h"

#include "backend/json_limits.h"

namespace kolvant::server {

std::optional<nlohmann::json> ParseBody(const std::string& text) {
    std::string why;
    return ParseJsonWithin(text, why, {text.size(), kMaxBodyDepth});
}

}  // namespace kolvant::server
