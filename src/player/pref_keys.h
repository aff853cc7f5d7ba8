// Every key the game keeps in the preferences store, with its type and the value read when
// it is missing. Keys owned by other screens are listed too, so the store's whole content is
// in one place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace kolvant {

enum class PrefType { Int, Flag, Float, String };

struct PrefKey {
    std::string_view key;
    PrefType type;
    /// Empty where the game reads no default (the key is written only, or detected first).
    std::optional<std::variant<int32_t, float>> defaultValue;
};

namespace prefkeys {

// The player record.
inline constexpr const char* UserId = "UserId";      // default: "Id_" and a fresh number
inline constexpr const char* UserName = "UserName";  // default: "Player_" and a fresh number
inline constexpr const char* ProfilePic = "ProfilePic";
inline constexpr const char* Money = "Money";
inline constexpr const char* NormalScore = "NormalScore";
inline constexpr const char* ColorScore = "ColorScore";
inline constexpr const char* Multiplier = "Multiplier";
inline constexpr const char* Tutorial = "Tutorial";
inline constexpr const char* NewUser = "NewUser";
inline constexpr const char* Update = "Update";
inline constexpr const char* Provider = "Provider";
inline constexpr const char* Data = "Data";

inline constexpr int32_t DefaultProfilePic = 0;
inline constexpr int32_t DefaultMoney = 500;
inline constexpr int32_t DefaultNormalScore = 0;
inline constexpr int32_t DefaultColorScore = 0;
inline constexpr int32_t DefaultMultiplier = 1;
inline constexpr int32_t DefaultNewUser = 1;
inline constexpr int32_t DefaultUpdate = 1;

// Settings and tuning.
inline constexpr const char* GraphicsSettings = "GraphicsSettings";
inline constexpr const char* RateCount = "RateCount";
inline constexpr const char* DismissCount = "DismissCount";
inline constexpr const char* Vibrations = "Vibrations";
inline constexpr const char* Notifications = "Notifications";
inline constexpr const char* Vertical = "Vertical";
inline constexpr const char* Horizontal = "Horizontal";
inline constexpr const char* SlowMo = "SlowMo";

inline constexpr int32_t DefaultRateCount = 5;
inline constexpr int32_t DefaultDismissCount = 0;
inline constexpr int32_t DefaultVibrations = 1;
inline constexpr float DefaultVertical = 19.4f;
inline constexpr float DefaultHorizontal = 3.5f;
inline constexpr float DefaultSlowMo = 0.5f;

}  // namespace prefkeys

inline const std::array<PrefKey, 20>& AllPrefKeys() {
    static const std::array<PrefKey, 20> keys = {{
        {prefkeys::UserId, PrefType::String, std::nullopt},
        {prefkeys::UserName, PrefType::String, std::nullopt},
        {prefkeys::ProfilePic, PrefType::Int, prefkeys::DefaultProfilePic},
        {prefkeys::Money, PrefType::Int, prefkeys::DefaultMoney},
        {prefkeys::NormalScore, PrefType::Int, prefkeys::DefaultNormalScore},
        {prefkeys::ColorScore, PrefType::Int, prefkeys::DefaultColorScore},
        {prefkeys::Multiplier, PrefType::Int, prefkeys::DefaultMultiplier},
        {prefkeys::Tutorial, PrefType::Int, std::nullopt},
        {prefkeys::NewUser, PrefType::Flag, prefkeys::DefaultNewUser},
        {prefkeys::Update, PrefType::Flag, prefkeys::DefaultUpdate},
        {prefkeys::Provider, PrefType::String, std::nullopt},
        {prefkeys::Data, PrefType::String, std::nullopt},
        {prefkeys::GraphicsSettings, PrefType::Int, std::nullopt},
        {prefkeys::RateCount, PrefType::Int, prefkeys::DefaultRateCount},
        {prefkeys::DismissCount, PrefType::Int, prefkeys::DefaultDismissCount},
        {prefkeys::Vibrations, PrefType::Flag, prefkeys::DefaultVibrations},
        {prefkeys::Notifications, PrefType::Flag, std::nullopt},
        {prefkeys::Vertical, PrefType::Float, prefkeys::DefaultVertical},
        {prefkeys::Horizontal, PrefType::Float, prefkeys::DefaultHorizontal},
        {prefkeys::SlowMo, PrefType::Float, prefkeys::DefaultSlowMo},
    }};
    return keys;
}

}  // namespace kolvant
