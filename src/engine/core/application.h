// Application-wide facts: frame rate, version, quitting, and the wall clock the game reads.
#pragma once

#include <cstdint>
#include <string>

namespace kolvant {

struct LocalDateTime {
    int year, month, day, hour, minute, second, millisecond;
};

class Application {
public:
    /// Frames per second the loop aims for; -1 means the platform default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static const std::string& version();
    static void Quit();
    static bool isQuitRequested();
    static std::string persistentDataPath();
    static bool isHeadless();

    /// Seconds since 1970 (UTC) by the engine's wall clock.
    static double UnixTime();
    /// The wall clock in local time.
    static LocalDateTime LocalNow();
};

}  // namespace kolvant
