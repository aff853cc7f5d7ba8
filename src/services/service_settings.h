// The services' settings, read from config/kolvant.json. The values shipped there are
// development values; a release build supplies its own file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kolvant {

struct ProviderAccount {
    std::string email;
    std::string displayName;
};

struct ServiceSettings {
    // Back end: "embedded" answers in-process; "http" talks to the game's server at
    // backendBaseUrl (https, or plain http to this machine only).
    std::string backend = "embedded";
    std::string backendBaseUrl = "https://backend.kolvant.local";
    std::string internetProbeUrl = "https://backend.kolvant.local/health";
    int latencyFrames = 2;
    /// A request unanswered for this long fails as timed out.
    double requestTimeoutSeconds = 20;
    int connectTimeoutSeconds = 5;
    int readTimeoutSeconds = 10;

    // Identity provider of the account sign-in plug-in.
    std::string webClientId =
        "000000000000-0123456789abcdef0123456789abcdef.accounts.kolvant-login.dev";
    std::vector<ProviderAccount> providerAccounts;
    int identityTokenLifetimeSeconds = 3600;
    /// The device's stand-in provider signs with the key of this file's seed (base64url), so a
    /// server given its public key trusts the tokens; empty: a fresh key each start.
    std::string providerKeyFile;

    // Password hashing cost: "interactive" for play, "minimum" for tests.
    std::string passwordHashCost = "interactive";

    // Leaderboard public keys.
    std::string normalBoardKey;
    std::string colorBoardKey;

    // Ads.
    std::string adsAppId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string bannerAdUnitId;
    double interstitialFillRate = 1.0;
    double rewardedFillRate = 1.0;
    double bannerFillRate = 1.0;
    float interstitialCardSeconds = 3;
    float rewardedCardSeconds = 5;
    long long houseAdValueMicros = 0;
    std::string houseAdCurrency = "USD";

    // Addresses.
    std::string privacyPolicyUrl;
    std::string storeUrl;
    std::string moreGamesUrl;

    bool developmentValues = true;
};

/// Reads settings from a JSON file; members the file lacks keep their defaults. A missing or
/// malformed file logs a warning and gives the defaults.
ServiceSettings LoadServiceSettings(const std::string& path);
/// The same from JSON text (tests); `error` says why when `ok` is false.
ServiceSettings ParseServiceSettings(const std::string& json, bool* ok = nullptr,
                                     std::string* error = nullptr);
/// A settings file is a few nested sections of short values.
inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;
inline constexpr int kMaxSettingsDepth = 16;

/// The config folder found beside the program or in the data directories (FindConfigDir).
std::string DefaultConfigDir();

}  // namespace kolvant
