/*
 * Turns the operator's configuration text into checked data at two levels. The outer document
 * becomes a map of parameter texts, and the text of one of them, Game_Data, is parsed again as the
 * record the game reads. Publishing runs both steps before it writes, so a document that fails
 * either one leaves the stored row alone. Both levels check size and nesting before the JSON
 * parser sees the text.
 */
#include "backend/config_document.h"

#include <limits>

#include "backend/json_limits.h"

#include <nlohmann/json.hpp>

namespace kolvant {

namespace {

// A missing or null member is fine and leaves `out` at its default. False means that `error` was
// set and `out` was not touched. The length limit counts bytes.
bool ReadText(const nlohmann::json& doc, const char* name, std::string& out, std::string& error) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = std::string(name) + " is not a text";
        return false;
    }
    const auto& text = it->get_ref<const std::string&>();
    if (text.size() > backend::kMaxConfigTextLength) {
        error = std::string(name) + " is too long";
        return false;
    }
    out = text;
    return true;
}

bool ReadInt(const nlohmann::json& doc, const char* name, int32_t& out, std::string& error) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return true;
    // The library stores non-negative literals as unsigned, so they are compared as uint64_t:
    // 18446744073709551615 read as int64_t would turn into -1 and pass. 2147483648 is refused,
    // -2147483648 is accepted, and 5.0 is refused because it is stored as a float.
    const bool fits =
        (it->is_number_unsigned() &&
         it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ||
        (it->is_number_integer() && !it->is_number_unsigned() &&
         it->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
         it->get<int64_t>() <= std::numeric_limits<int32_t>::max());
    if (!fits) {
        error = std::string(name) + " is not a 32-bit integer";
        return false;
    }
    out = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

}  // namespace

// There are three outcomes: `data` is set, `error` is set, or neither when the text is empty or
// the JSON null. Callers have to look at both members to tell the last two apart.
ConfigParse ParseConfigData(const std::string& text) {
    ConfigParse result;
    if (text.empty()) return result;
    // The record is small: anything deep or large is refused before it is parsed.
    if (std::string limit =
            CheckJsonLimits(text, {backend::kMaxConfigRecordBytes, backend::kMaxConfigRecordDepth});
        !limit.empty()) {
        result.error = "the document is " + limit;
        return result;
    }
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        result.error = "the document is not JSON";
        return result;
    }
    if (doc.is_null()) return result;
    if (!doc.is_object()) {
        result.error = "the document is not a JSON object";
        return result;
    }
    ConfigData data;
    // Reading stops at the first bad member, so `error` names that one. The record is handed over
    // only when all five reads succeed; a half-filled one is never returned. Members with other
    // names are ignored.
    if (ReadText(doc, "Version", data.Version, result.error) &&
        ReadInt(doc, "AdInterval", data.AdInterval, result.error) &&
        ReadInt(doc, "liveInterval", data.liveInterval, result.error) &&
        ReadText(doc, "KolvantUrl", data.KolvantUrl, result.error) &&
        ReadText(doc, "MoreGamesUrl", data.MoreGamesUrl, result.error))
        result.data = std::move(data);
    return result;
}

// The ordered type keeps the members in the sequence written here. Invalid UTF-8 in a text is
// replaced in the output, where the default handler would throw.
std::string ToJson(const ConfigData& d) {
    nlohmann::ordered_json j = {{"Version", d.Version},
                                {"AdInterval", d.AdInterval},
                                {"liveInterval", d.liveInterval},
                                {"KolvantUrl", d.KolvantUrl},
                                {"MoreGamesUrl", d.MoreGamesUrl}};
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kolvant

namespace kolvant::backend {

// {"a": "x", "b": [1, 2]} gives a as x, without quotes, and b as [1,2].
Result<std::map<std::string, std::string>> ConfigParameters(const std::string& document) {
    std::string why;
    auto doc = ParseJsonWithin(document, why);
    if (!doc) return Error{2, why};
    if (!doc->is_object()) return Error{2, "not a JSON object"};
    std::map<std::string, std::string> out;
    for (auto& [key, value] : doc->items())
        out[key] = value.is_string()
                       ? value.get<std::string>()
                       : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out;
}

// Game_Data may be an object or a string that contains JSON, since ConfigParameters turns both
// into the same kind of text for ParseConfigData. The first failure is returned with its reason;
// nullopt means the document may be published.
std::optional<Error> CheckPublishable(const std::string& document) {
    if (document.size() > kMaxConfigDocumentSize) return Error{400, "The document is too large"};
    auto params = ConfigParameters(document);
    if (!params) return Error{400, "The document is " + params.error().message};
    auto it = params.value().find("Game_Data");
    if (it == params.value().end()) return Error{400, "The document has no Game_Data"};
    ConfigParse parsed = ParseConfigData(it->second);
    if (!parsed.error.empty()) return Error{400, "Game_Data: " + parsed.error};
    // Reached when Game_Data is null or an empty string, which parse without an error but hold
    // nothing to publish.
    if (!parsed.data) return Error{400, "Game_Data holds no record"};
    return std::nullopt;
}

// The fixed id keeps the table at a single row, so each publication replaces the one before.
Result<Done> PublishedConfig::Publish(const std::string& document, double now) {
    if (auto e = CheckPublishable(document)) return *e;
    if (!store_.Exec("INSERT INTO remote_config(id, document, published) VALUES(1, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET document = excluded.document, published = "
                     "excluded.published",
                     {document, now}))
        return Error{500, "The document could not be stored"};
    return Done{};
}

// Gives nullopt both when nothing has been published and when the read fails.
std::optional<std::string> PublishedConfig::Current() {
    auto rows = store_.Query("SELECT document FROM remote_config WHERE id = 1");
    if (!rows || rows->empty()) return std::nullopt;
    return Store::AsText((*rows)[0][0]);
}

}  // namespace kolvant::backend
