/*
 * Turns a clock reading into a UTC date and derives from that text the course seed, the seeds
 * after revives and the board key. The functions keep no state and use integer arithmetic once the
 * day is found, so equal dates give equal results.
 */
#include "run/daily_run.h"

#include <cmath>
#include <cstdio>

namespace kolvant::daily {

namespace {

// Mixes the bits so that neighbouring dates give unrelated seeds.
uint32_t Finish(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

std::string UtcDate(double unixSeconds) {
    // Days since 1970-01-01 to a civil date, on the proleptic Gregorian calendar.
    const int64_t days = static_cast<int64_t>(std::floor(unixSeconds / 86400.0));
    // Counts from 1 March of year 0, which puts the leap day last in its year. Day 0 becomes
    // 719468: era 4, yoe 369, doy 306, mp 10, hence 1970-01-01.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day));
    return text;
}

uint32_t Seed(std::string_view date) {
    uint32_t h = 2166136261u;  // FNV-1a over the date's characters
    for (unsigned char c : date) {
        h ^= c;
        h *= 16777619u;
    }
    return Finish(h);
}

uint32_t SeedAfterRevives(std::string_view date, int revives) {
    // With no revives this is the plain seed; otherwise the unsigned product wraps harmlessly.
    return revives <= 0 ? Seed(date)
                        : Finish(Seed(date) + 0x9E3779B9u * static_cast<uint32_t>(revives));
}

std::string BoardKey(const std::string& normalBoardKey, std::string_view date) {
    std::string key = normalBoardKey.substr(0, 56);
    key.resize(56, '0');
    for (char c : date)
        if (c >= '0' && c <= '9') key += c;
    // Pads or cuts to 64 characters if the date lacks eight digits.
    key.resize(64, '0');
    return key;
}

}  // namespace kolvant::daily
