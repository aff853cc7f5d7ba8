// The player's record: the plain form written to the database, and the keyed string form the
// rest of the game reads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kolvant {

struct UserData {
    std::string uid;
    std::string UserName;
    int32_t ProfilePicIndex = 0;
    int32_t Money = 0;
};

struct UserStats {
    int32_t NormalScore = 0;
    int32_t ColorScore = 0;
    int32_t Multiplier = 0;
};

struct Data {
    kolvant::UserData UserData;
    kolvant::UserStats UserStats;
};

/// One value of the keyed record.
struct UserDataRecord {
    std::string Value;
};

using PlayerDataMap = std::map<std::string, UserDataRecord>;

/// The keyed record. `data` may be shared with its builder (which refills it in place) or be
/// absent; every accessor then answers as for a missing key.
class MyPlayerData {
public:
    // Keys of the map; they are not preference keys.
    static constexpr const char* PlayerUserId = "UserId";
    static constexpr const char* PlayerProfileIndex = "Profile";
    static constexpr const char* PlayerUserName = "PlayerUserName";
    static constexpr const char* PlayerMoney = "PlayerCoins";
    static constexpr const char* BestScore = "NormalScore";
    static constexpr const char* ColorScore = "ColorScore";
    static constexpr const char* Multiplier = "Multiplier";

    MyPlayerData() = default;
    explicit MyPlayerData(std::shared_ptr<PlayerDataMap> map) : data(std::move(map)) {}

    std::shared_ptr<PlayerDataMap> data;

    /// No value when the entry is missing.
    std::optional<std::string> GetUserId() const;
    /// The entry's text without a copy; empty when it is missing.
    std::string_view UserIdText() const;
    /// "Error" when the entry is missing.
    std::string GetPlayerName() const;
    /// The same without a copy.
    std::string_view PlayerNameText() const;
    int GetProfileIndex() const;
    int GetMoney() const;
    int GetNormalScore() const;
    int GetColorScore() const;
    int GetMultiplier() const;

private:
    const UserDataRecord* Find(const char* key) const;
    int GetInt(const char* key) const;
};

}  // namespace kolvant

namespace kolvant {

/// Compact JSON with the members in declaration order (the database's copy of the record).
std::string ToJson(const UserData& data);
std::string ToJson(const Data& data);

}  // namespace kolvant
