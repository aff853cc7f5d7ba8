#include "backend/config_document.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace kolvant {

namespace {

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

ConfigParse ParseConfigData(const std::string& text) {
    ConfigParse result;
    if (text.empty()) return result;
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
    if (ReadText(doc, "Version", data.Version, result.error) &&
        ReadInt(doc, "AdInterval", data.AdInterval, result.error) &&
        ReadInt(doc, "liveInterval", data.liveInterval, result.error) &&
        ReadText(doc, "KolvantUrl", data.KolvantUrl, result.error) &&
        ReadText(doc, "MoreGamesUrl", data.MoreGamesUrl, result.error))
        result.data = std::move(data);
    return result;
}

std::string ToJson(const ConfigData& d) {
    nlohmann::ordered_json j = {{"Version", d.Version},       {"AdInterval", d.AdInterval},
                                {"liveInterval", d.liveInterval}, {"KolvantUrl", d.KolvantUrl},
                                {"MoreGamesUrl", d.MoreGamesUrl}};
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kolvant

namespace kolvant::backend {

Result<std::map<std::string, std::string>> ConfigParameters(const std::string& document) {
    auto doc = nlohmann::json::parse(document, nullptr, false);
    if (!doc.is_object()) return Error{2, "The remote configuration document is unreadable"};
    std::map<std::string, std::string> out;
    for (auto& [key, value] : doc.items())
        out[key] = value.is_string() ? value.get<std::string>()
                                     : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out;
}

std::optional<Error> CheckPublishable(const std::string& document) {
    if (document.size() > kMaxConfigDocumentSize) return Error{400, "The document is too large"};
    auto params = ConfigParameters(document);
    if (!params) return Error{400, "The document is not a JSON object"};
    auto it = params.value().find("Game_Data");
    if (it == params.value().end()) return Error{400, "The document has no Game_Data"};
    ConfigParse parsed = ParseConfigData(it->second);
    if (!parsed.error.empty()) return Error{400, "Game_Data: " + parsed.error};
    if (!parsed.data) return Error{400, "Game_Data holds no record"};
    return std::nullopt;
}

Result<Done> PublishedConfig::Publish(const std::string& document, double now) {
    if (auto e = CheckPublishable(document)) return *e;
    if (!store_.Exec("INSERT INTO remote_config(id, document, published) VALUES(1, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET document = excluded.document, published = excluded.published",
                     {document, now}))
        return Error{500, "The document could not be stored"};
    return Done{};
}

std::optional<std::string> PublishedConfig::Current() {
    auto rows = store_.Query("SELECT document FROM remote_config WHERE id = 1");
    if (!rows || rows->empty()) return std::nullopt;
    return Store::AsText((*rows)[0][0]);
}

}  // namespace kolvant::backend
