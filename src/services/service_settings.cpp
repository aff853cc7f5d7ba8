/*
 * Builds the services' settings from JSON text, keeping a default wherever the text falls short.
 * Loading reads the whole file and hands it to the parser, which starts from the defaults and
 * overwrites a member only with a value of the right type and, for numbers, within a range. Text
 * that breaks the size or depth limit, or is not an object, gives plain defaults, while a single
 * bad member costs only itself.
 */
#include "services/service_settings.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "backend/json_limits.h"
#include "engine/core/install_paths.h"
#include "engine/core/log.h"

namespace kolvant {

namespace {

// Overwrites `out` only with a value that get<T>() accepts: the throw comes before the assignment,
// so a bad value leaves the default in place. It serves strings and flags; numbers go through
// ReadInRange.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    // A null counts as absent: the default stays and nothing is logged.
    if (it == j.end() || it->is_null()) return;
    try {
        out = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        Log::Warning("Settings: ignoring \"{0}\" of the wrong type", key);
    }
}

// A number outside its range would stall start-up (a latency of billions of frames) or be
// undefined when converted (1e30 seconds into an integer count): it is refused whole.
template <class T>
void ReadInRange(const nlohmann::json& j, const char* key, T& out, double min, double max) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_number()) {
        Log::Warning("Settings: ignoring \"{0}\" of the wrong type", key);
        return;
    }
    const double value = it->get<double>();
    // Wholeness is asked only of integer targets: for latencyFrames 3.0 passes, while 2.5 is
    // refused because its floor is 2.
    const bool whole = !std::is_integral_v<T> || value == std::floor(value);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(value >= min && value <= max) || !whole) {
        Log::Warning("Settings: \"{0}\" is {1}, outside {2} to {3}{4}; using {5}", key, it->dump(),
                     min, max, std::is_integral_v<T> ? " (whole numbers)" : "", out);
        return;
    }
    if constexpr (std::is_integral_v<T>) {
        out = it->is_number_integer() ? it->get<T>() : static_cast<T>(value);
    } else {
        out = static_cast<T>(value);
    }
}

const nlohmann::json& Section(const nlohmann::json& j, const char* key) {
    // Static because a reference to it is returned; a missing section thus reads as an empty
    // object and its keys keep their defaults. The other reference points into `j`, which must
    // outlive it.
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : empty;
}

}  // namespace

ServiceSettings ParseServiceSettings(const std::string& text, bool* ok, std::string* error) {
    ServiceSettings s;
    std::string why;
    auto parsed = ParseJsonWithin(text, why, {kMaxSettingsBytes, kMaxSettingsDepth});
    if (!parsed || !parsed->is_object()) {
        if (ok) *ok = false;
        if (error) *error = parsed ? "not a JSON object" : why;
        return s;
    }
    const nlohmann::json& j = *parsed;
    Read(j, "developmentValues", s.developmentValues);
    const auto& backend = Section(j, "backend");
    Read(backend, "kind", s.backend);
    Read(backend, "baseUrl", s.backendBaseUrl);
    ReadInRange(backend, "latencyFrames", s.latencyFrames, 1, 600);
    ReadInRange(backend, "requestTimeoutSeconds", s.requestTimeoutSeconds, 1, 600);
    Read(backend, "internetProbeUrl", s.internetProbeUrl);
    ReadInRange(backend, "connectTimeoutSeconds", s.connectTimeoutSeconds, 1, 120);
    ReadInRange(backend, "readTimeoutSeconds", s.readTimeoutSeconds, 1, 600);
    Read(backend, "passwordHashCost", s.passwordHashCost);

    const auto& identity = Section(j, "identity");
    Read(identity, "webClientId", s.webClientId);
    ReadInRange(identity, "tokenLifetimeSeconds", s.identityTokenLifetimeSeconds, 60, 604800);
    Read(identity, "providerKeyFile", s.providerKeyFile);
    if (auto it = identity.find("accounts"); it != identity.end() && it->is_array()) {
        for (const auto& a : *it) {
            if (!a.is_object()) continue;
            ProviderAccount acc;
            Read(a, "email", acc.email);
            Read(a, "displayName", acc.displayName);
            // An account without an email is dropped; duplicates are kept as listed.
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
    // Nested under ads: when ads itself is missing, this searches the empty object and gets the
    // empty object back.
    const auto& fill = Section(ads, "fillRates");
    ReadInRange(fill, "interstitial", s.interstitialFillRate, 0, 1);
    ReadInRange(fill, "rewarded", s.rewardedFillRate, 0, 1);
    ReadInRange(fill, "banner", s.bannerFillRate, 0, 1);
    const auto& card = Section(ads, "houseCard");
    ReadInRange(card, "interstitialSeconds", s.interstitialCardSeconds, 0, 60);
    ReadInRange(card, "rewardedSeconds", s.rewardedCardSeconds, 0, 60);
    ReadInRange(card, "valueMicros", s.houseAdValueMicros, 0, 1e12);
    Read(card, "currency", s.houseAdCurrency);

    const auto& links = Section(j, "links");
    Read(links, "privacyPolicy", s.privacyPolicyUrl);
    Read(links, "store", s.storeUrl);
    Read(links, "moreGames", s.moreGamesUrl);
    // True even when single members were refused: it tells only that the text was an object within
    // the limits.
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
    std::string why;
    ServiceSettings s = ParseServiceSettings(text.str(), &ok, &why);
    // On failure the parser returns before reading any member, so `s` is then purely defaults.
    if (!ok) Log::Warning("Settings file {0} is {1}; using defaults", path, why);
    return s;
}

std::string DefaultConfigDir() {
    return FindConfigDir().string();
}

}  // namespace kolvant
