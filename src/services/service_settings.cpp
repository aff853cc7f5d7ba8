#include "services/service_settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/install_paths.h"
#include "engine/core/log.h"

namespace kolvant {

namespace {

template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    try {
        out = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        Log::Warning("Settings: ignoring \"{0}\" of the wrong type", key);
    }
}

const nlohmann::json& Section(const nlohmann::json& j, const char* key) {
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : empty;
}

}  // namespace

ServiceSettings ParseServiceSettings(const std::string& text, bool* ok) {
    ServiceSettings s;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        if (ok) *ok = false;
        return s;
    }
    Read(j, "developmentValues", s.developmentValues);
    const auto& backend = Section(j, "backend");
    Read(backend, "kind", s.backend);
    Read(backend, "baseUrl", s.backendBaseUrl);
    Read(backend, "latencyFrames", s.latencyFrames);
    Read(backend, "internetProbeUrl", s.internetProbeUrl);
    Read(backend, "connectTimeoutSeconds", s.connectTimeoutSeconds);
    Read(backend, "readTimeoutSeconds", s.readTimeoutSeconds);
    Read(backend, "passwordHashCost", s.passwordHashCost);

    const auto& identity = Section(j, "identity");
    Read(identity, "webClientId", s.webClientId);
    Read(identity, "tokenLifetimeSeconds", s.identityTokenLifetimeSeconds);
    if (auto it = identity.find("accounts"); it != identity.end() && it->is_array()) {
        for (const auto& a : *it) {
            if (!a.is_object()) continue;
            ProviderAccount acc;
            Read(a, "email", acc.email);
            Read(a, "displayName", acc.displayName);
            if (!acc.email.empty()) s.providerAccounts.push_back(acc);
        }
    }

    const auto& boards = Section(j, "leaderboards");
    Read(boards, "normalPublicKey", s.normalBoardKey);
    Read(boards, "colorPublicKey", s.colorBoardKey);

    const auto& ads = Section(j, "ads");
    Read(ads, "appId", s.adsAppId);
    Read(ads, "interstitialId", s.interstitialAdUnitId);
    Read(ads, "rewardedId", s.rewardedAdUnitId);
    Read(ads, "bannerId", s.bannerAdUnitId);
    const auto& fill = Section(ads, "fillRates");
    Read(fill, "interstitial", s.interstitialFillRate);
    Read(fill, "rewarded", s.rewardedFillRate);
    Read(fill, "banner", s.bannerFillRate);
    const auto& card = Section(ads, "houseCard");
    Read(card, "interstitialSeconds", s.interstitialCardSeconds);
    Read(card, "rewardedSeconds", s.rewardedCardSeconds);
    Read(card, "valueMicros", s.houseAdValueMicros);
    Read(card, "currency", s.houseAdCurrency);

    const auto& links = Section(j, "links");
    Read(links, "privacyPolicy", s.privacyPolicyUrl);
    Read(links, "store", s.storeUrl);
    Read(links, "moreGames", s.moreGamesUrl);
    if (ok) *ok = true;
    return s;
}

ServiceSettings LoadServiceSettings(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Warning("Settings file {0} not found; using defaults", path);
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    bool ok = false;
    ServiceSettings s = ParseServiceSettings(text.str(), &ok);
    if (!ok) Log::Warning("Settings file {0} is not a JSON object; using defaults", path);
    return s;
}

std::string DefaultConfigDir() { return FindConfigDir().string(); }

}  // namespace kolvant
