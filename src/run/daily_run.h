// The Daily run: Normal mode on a course every player shares for one UTC date, with the day's
// own board. Everything here follows from the date alone, so every device agrees on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvant::daily {

/// The UTC date of `unixSeconds` as YYYY-MM-DD.
std::string UtcDate(double unixSeconds);

/// The seed of the date's course.
uint32_t Seed(std::string_view date);

/// The seed after `revives` revives of that day's run: a revived run goes on alike for all.
uint32_t SeedAfterRevives(std::string_view date, int revives);

/// The public key of the date's board: the Normal board's key with the date's digits
/// (YYYYMMDD) as its last eight, so each day has a board of its own on any back end.
std::string BoardKey(const std::string& normalBoardKey, std::string_view date);

}  // namespace kolvant::daily
