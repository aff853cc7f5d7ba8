/*
 * Stores vsync as 1 or 0, reads any nonzero value as on, and raises the change event from
 * ChooseVSync, not SaveVSync.
 */
#include "settings/vsync_setting.h"

#include "engine/prefs/player_prefs.h"

namespace kolvant {

bool LoadVSync() {
    return PlayerPrefs::GetInt(VSYNC_PREF_KEY, 1) != 0;
}

void SaveVSync(bool on) {
    PlayerPrefs::SetInt(VSYNC_PREF_KEY, on ? 1 : 0);
}

Event<bool>& VSyncChanged() {
    static Event<bool> changed;
    return changed;
}

void ChooseVSync(bool on) {
    SaveVSync(on);
    VSyncChanged().Invoke(on);
}

}  // namespace kolvant
