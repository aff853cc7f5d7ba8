// Whether frames wait for the display's refresh: on unless the player turned it off (off, the
// loop holds the frame-rate cap itself). Kept with the other settings in the preferences.
#pragma once

#include "engine/core/event.h"

namespace kolvant {

inline constexpr const char* VSYNC_PREF_KEY = "VSync";

/// The stored choice; on when none was stored.
bool LoadVSync();
void SaveVSync(bool on);

/// Raised with the player's new choice once it is stored; the frame loop that owns the window
/// applies it at once (nothing listens without a window).
Event<bool>& VSyncChanged();
/// Stores the choice and raises VSyncChanged.
void ChooseVSync(bool on);

}  // namespace kolvant
