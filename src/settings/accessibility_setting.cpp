/*
 * Keeps the accessibility switches in step between the stored preferences, the shared Comfort()
 * options and the page's toggles. LoadStored copies the preferences into the options, and OnEnable
 * shows those options rather than reading the preferences again, so LoadStored has to run before
 * the page opens. The handlers for patterns, calm effects and large text write both places; VSync
 * goes through its own load and choose functions.
 */
#include "settings/accessibility_setting.h"

#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/text.h"
#include "engine/ui/toggle.h"
#include "feedback/comfort_options.h"
#include "run/run_links.h"
#include "run/sound_channels.h"
#include "settings/vsync_setting.h"
#include "ui/panel_pop_up.h"

namespace kolvant {

namespace {

bool Stored(const char* key) {
    return PlayerPrefs::GetInt(key, 0) != 0;
}

// The click marks a player's change, so LoadStored, which does not come through here, stays
// silent. With no current SoundPlayer the value is still stored.
void Store(const char* key, bool value) {
    if (SoundPlayer* sound = SoundPlayer::Current())
        sound->PlayAudioClip(SoundChannel::Click, "Click");
    PlayerPrefs::SetInt(key, value ? 1 : 0);
}

void ApplyTextSize(bool large) {
    Text::SetCanvasScale(large ? AccessibilitySetting::LargeTextScale : 1.0f);
}

}  // namespace

void AccessibilitySetting::LoadStored() {
    ComfortOptions& options = Comfort();
    options.colourPatterns = Stored(ColourPatternsKey);
    options.calmEffects = Stored(CalmEffectsKey);
    options.largeText = Stored(LargeTextKey);
    ApplyTextSize(options.largeText);
}

void AccessibilitySetting::OnEnable() {
    const ComfortOptions& options = Comfort();
    // Set without notifying, so filling in the page is not taken for a player's choice.
    if (patternsToggle) patternsToggle->SetIsOnWithoutNotify(options.colourPatterns);
    if (calmToggle) calmToggle->SetIsOnWithoutNotify(options.calmEffects);
    if (largeTextToggle) largeTextToggle->SetIsOnWithoutNotify(options.largeText);
    if (vsyncToggle) vsyncToggle->SetIsOnWithoutNotify(LoadVSync());
}

void AccessibilitySetting::UpdateColourPatterns(bool value) {
    Store(ColourPatternsKey, value);
    Comfort().colourPatterns = value;
}

void AccessibilitySetting::UpdateCalmEffects(bool value) {
    Store(CalmEffectsKey, value);
    Comfort().calmEffects = value;
}

void AccessibilitySetting::UpdateLargeText(bool value) {
    Store(LargeTextKey, value);
    Comfort().largeText = value;
    // The flag alone does not move the canvas scale; this call sets it to 1.3 when on and back to
    // 1 when off.
    ApplyTextSize(value);
}

void AccessibilitySetting::UpdateVSync(bool value) {
    if (SoundPlayer* sound = SoundPlayer::Current())
        sound->PlayAudioClip(SoundChannel::Click, "Click");
    ChooseVSync(value);
}

void AccessibilitySetting::OpenPage(bool status) {
    if (status) {
        gameObject().SetActive(true);
        return;
    }
    PopDownAndHide(popup, gameObject());
}

}  // namespace kolvant
