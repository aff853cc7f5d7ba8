// Whether frames wait for the display's refresh: on unless the player turned it off (off, the
// loop holds the frame-rate cap itself). Kept with the other settings in the preferences.
#pragma once

namespace kolvant {

inline constexpr const char* VSYNC_PREF_KEY = "VSync";

/// The stored choice; on when none was stored.
bool LoadVSync();
void SaveVSync(bool on);

}  // namespace kolvant
