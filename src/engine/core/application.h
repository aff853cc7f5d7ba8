// Application-wide facts: frame rate, version, quitting, and the wall clock the game reads.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/event.h"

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

    /// Whether the player is with the game: its window has the input focus and is not
    /// minimised. True until the platform says otherwise (a headless game is always focused).
    static bool isFocused();
    /// The platform reports the focus; a change is heard at the start of the next frame, after
    /// that frame's input, through `focusChanged`.
    static void SetFocused(bool focused);
    /// Raised with the new focus, once per change.
    static Event<bool>& focusChanged();

    /// Seconds since 1970 (UTC) by the engine's wall clock.
    static double UnixTime();
    /// The wall clock in local time.
    static LocalDateTime LocalNow();
};

}  // namespace kolvant
