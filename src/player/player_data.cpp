/*
 * Reads the keyed record and writes the plain one as JSON. The accessors share one lookup that
 * gives null for an absent map as for a missing key, and turn that into their own fallback. The
 * JSON side builds ordered objects, because the library's default type would sort the members by
 * name.
 */
#include "player/player_data.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace kolvant {

// The pointer leads into the map, which its builder may refill, so use it at once and do not keep
// it.
const UserDataRecord* MyPlayerData::Find(const char* key) const {
    if (!data) return nullptr;
    auto it = data->find(key);
    return it == data->end() ? nullptr : &it->second;
}

int MyPlayerData::GetInt(const char* key) const {
    const UserDataRecord* record = Find(key);
    if (!record) return 0;
    int value = 0;
    const std::string& text = record->Value;
    // The record only ever holds decimal text written by the game; anything else reads as 0.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "12" gives 12, while "12a", "+5", an empty
    // text and "3000000000" give 0.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::optional<std::string> MyPlayerData::GetUserId() const {
    const UserDataRecord* record = Find(PlayerUserId);
    if (!record) return std::nullopt;
    return record->Value;
}

// The view shares the record's characters and is good only until that entry changes or goes.
std::string_view MyPlayerData::UserIdText() const {
    const UserDataRecord* record = Find(PlayerUserId);
    return record ? std::string_view(record->Value) : std::string_view();
}

std::string MyPlayerData::GetPlayerName() const {
    return std::string(PlayerNameText());
}

std::string_view MyPlayerData::PlayerNameText() const {
    const UserDataRecord* record = Find(PlayerUserName);
    return record ? std::string_view(record->Value) : std::string_view("Error");
}

int MyPlayerData::GetProfileIndex() const {
    return GetInt(PlayerProfileIndex);
}
int MyPlayerData::GetMoney() const {
    return GetInt(PlayerMoney);
}
int MyPlayerData::GetNormalScore() const {
    return GetInt(BestScore);
}
int MyPlayerData::GetColorScore() const {
    return GetInt(ColorScore);
}
int MyPlayerData::GetMultiplier() const {
    return GetInt(Multiplier);
}

namespace {
nlohmann::ordered_json Json(const UserData& d) {
    // The library turns a list made up of pairs that start with a string into an object rather
    // than an array.
    return {{"uid", d.uid},
            {"UserName", d.UserName},
            {"ProfilePicIndex", d.ProfilePicIndex},
            {"Money", d.Money}};
}
std::string Dump(const nlohmann::ordered_json& j) {
    // Names typed by players may hold broken UTF-8; replace it rather than fail the write.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

std::string ToJson(const UserData& data) {
    return Dump(Json(data));
}

std::string ToJson(const Data& data) {
    const UserStats& s = data.UserStats;
    nlohmann::ordered_json stats = {
        {"NormalScore", s.NormalScore}, {"ColorScore", s.ColorScore}, {"Multiplier", s.Multiplier}};
    // Wraps the same object the UserData overload writes bare, under "UserData", with the scores
    // beside it.
    return Dump({{"UserData", Json(data.UserData)}, {"UserStats", stats}});
}

}  // namespace kolvant
