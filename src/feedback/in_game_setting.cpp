#include "feedback/in_game_setting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "feedback/audio_manager.h"
#include "feedback/critical_jump.h"
#include "feedback/end_panel.h"
#include "feedback/resume_timer.h"
#include "feedback/rising_wall.h"
#include "run/brick_controller.h"
#include "run/palette.h"
#include "run/sound_channels.h"
#include "run/static_strings.h"

namespace kolvant {

namespace {

constexpr const char* kVerticalKey = "Vertical";
constexpr const char* kHorizontalKey = "Horizontal";
constexpr const char* kSlowMoKey = "SlowMo";
constexpr const char* kVibrationsKey = "Vibrations";
constexpr const char* kSlowMotionOff = "0.0s";
// Below this a volume slider counts as muted.
constexpr float kMutedVolume = 0.01f;

void ShowSprite(const Ref<Image>& icon, const std::vector<SpritePtr>& sprites, size_t index) {
    if (icon && index < sprites.size()) icon->sprite = sprites[index];
}

void ShowObject(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

float RoundToEvenTenth(float value) {
    // nearbyint rounds in the default mode, to nearest with ties to even.
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * 10.0) / 10.0);
}

std::string FormatOneDecimal(float value) {
    // Round the value as the player would read it (its shortest decimal form), so that 2.35
    // shows as 2.4 even though the nearest float lies just below it.
    const double written = std::strtod(fmt::format("{}", value).c_str(), nullptr);
    const double tenths = std::round(written * 10.0) / 10.0;
    return fmt::format("{:.1f}", tenths == 0.0 ? 0.0 : tenths);
}

namespace {

// The tuning sliders, each with the panel's copy of its bounds and where the bounds come from.
struct TuningRange {
    Ref<Slider> InGameSetting::*slider;
    float InGameSetting::*min;
    float InGameSetting::*max;
    const float* low;
    const float* high;
};

const TuningRange kTuningRanges[] = {
    {&InGameSetting::verticalSlider, &InGameSetting::minVerticalJump,
     &InGameSetting::maxVerticalJump, &StaticStrings::minVerticalJump,
     &StaticStrings::maxVerticalJump},
    {&InGameSetting::horizontalSlider, &InGameSetting::minHorizontalJump,
     &InGameSetting::maxHorizontalJump, &StaticStrings::minHorizontalJump,
     &StaticStrings::maxHorizontalJump},
    {&InGameSetting::slowMotionSlider, &InGameSetting::minSlowTime, &InGameSetting::maxSlowTime,
     &StaticStrings::minSlowTime, &StaticStrings::maxSlowTime},
};

void CopyTuningRanges(InGameSetting& panel) {
    for (const TuningRange& range : kTuningRanges) {
        panel.*range.min = *range.low;
        panel.*range.max = *range.high;
    }
}

}  // namespace

InGameSetting::InGameSetting() {
    // Copied here as well as when created, so labels are sound even before the panel first opens.
    CopyTuningRanges(*this);
}

void InGameSetting::Awake() {
    SetSliderMinMax();
}

GameObject& InGameSetting::Panel() {
    return settingPanel ? *settingPanel : gameObject();
}

void InGameSetting::SetSliderMinMax() {
    CopyTuningRanges(*this);
    for (const TuningRange& range : kTuningRanges) {
        Slider* slider = (this->*range.slider).get();
        if (!slider) continue;
        const float min = this->*range.min, max = this->*range.max;
        // Widen first so the new minimum never exceeds the old maximum.
        slider->SetMaxValue(std::max(max, slider->maxValue()));
        slider->SetMinValue(min);
        slider->SetMaxValue(max);
    }
}

namespace {
// Calls `method` on every change of `control`, tagged with the panel so that it removes only
// its own listeners when hidden.
template <class Control, class Arg>
void Listen(Control* control, InGameSetting& panel, void (InGameSetting::*method)(Arg)) {
    if (!control) return;
    Ref<InGameSetting> self(&panel);
    control->onValueChanged.Add(
        [self, method](Arg value) {
            if (self) (self.get()->*method)(value);
        },
        &panel);
}
}  // namespace

void InGameSetting::OnEnable() {
    Listen(musicSlider.get(), *this, &InGameSetting::UpdateMusicVolume);
    Listen(soundSlider.get(), *this, &InGameSetting::UpdateSoundVolume);
    Listen(verticalSlider.get(), *this, &InGameSetting::UpdateVerticalJump);
    Listen(horizontalSlider.get(), *this, &InGameSetting::UpdateHorizontalJump);
    Listen(slowMotionSlider.get(), *this, &InGameSetting::UpdateSlowMotion);
    Listen(vibrationToggle.get(), *this, &InGameSetting::UpdateVibration);

    const bool vibrate = PlayerPrefs::GetInt(kVibrationsKey, 1) == 1;
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(vibrate);
    UpdateVibration(vibrate);
    UpdateJumpSliders();
}

void InGameSetting::OnDisable() {
    // Only this panel's own listeners: the controls carry others (labels, click sounds).
    for (const Ref<Slider>& slider :
         {musicSlider, soundSlider, verticalSlider, horizontalSlider, slowMotionSlider})
        if (slider) slider->onValueChanged.RemoveAll(this);
    if (vibrationToggle) vibrationToggle->onValueChanged.RemoveAll(this);
}

void InGameSetting::PanelStatus(int type) {
    paused = !paused;
    if (!paused) {
        Ref<InGameSetting> self(this);
        auto closed = [self](bool parent) {
            if (self) self->ClosePanel(parent);
        };
        if (PopUpPanel* popUp = popupPanel.get())
            popUp->Disable(closed);
        else
            closed(false);
        return;
    }
    // Once the brick has died the run belongs to the revive offer and the results: a pause
    // opened now would sit under them, and outlive the run.
    if (brick && brick->CheckIfGameOver()) {
        paused = false;
        return;
    }
    if (brick) brick->CheckGameOver(GameState::GamePaused);
    Panel().SetActive(true);
    ShowObject(jumpPage, type == 1);
    ShowObject(soundPage, type != 1);
    if (PopUpPanel* popUp = popupPanel.get()) popUp->PopUp({});
}

void InGameSetting::ClosePanel(bool /*parent*/) {
    // The countdown resumes a paused run; one started by a tap while the panel shrank away (it
    // was opened before the first tap) is already in play.
    if (brick && brick->_gameState == GameState::GamePaused)
        brick->CheckGameOver(GameState::GameTimer);
    if (jumpPage && jumpPage->activeSelf()) {
        {
            PlayerPrefs::Batch batch;
            PlayerPrefs::SetFloat(kVerticalKey, verticalValue);
            PlayerPrefs::SetFloat(kHorizontalKey, horizontalValue);
            PlayerPrefs::SetFloat(kSlowMoKey, SlowMoValue);
        }
        if (brick) brick->SetJumpValues(verticalValue, horizontalValue);
        if (shield) shield->UpdateSlowMotion(SlowMoValue);
    }
    Panel().SetActive(false);
    ShowObject(soundPage, false);
    ShowObject(jumpPage, false);
}

void InGameSetting::ExitMatch() {
    // Pressed while the panel shrinks away after a resume, the run goes on: it may already be in
    // play again, and would be left on the menu mid-flight.
    if (!paused) return;
    paused = false;
    Panel().SetActive(false);
    if (endPanel) endPanel->CloseEndPanel(false);
    if (ReviveOffer* offer = watchAdPanel.get()) offer->DisableWatchAds(false);
    if (resumeTimer) resumeTimer->StartTimer(false);
}

void InGameSetting::CheckLockerState() {
    ShowObject(slidersGroup, true);
    SetJumpValues();
}

void InGameSetting::SetJumpValues() {
    const float vertical = PlayerPrefs::GetFloat(kVerticalKey, StaticStrings::DefaultVerticalJump);
    const float horizontal =
        PlayerPrefs::GetFloat(kHorizontalKey, StaticStrings::DefaultHorizontalJump);
    const float slowMo = PlayerPrefs::GetFloat(kSlowMoKey, StaticStrings::DefaultSlowMo);
    if (brick) brick->SetJumpValues(vertical, horizontal);
    if (shield) shield->UpdateSlowMotion(slowMo);
    UpdateJumpSliders();
}

void InGameSetting::UpdateJumpSliders() {
    if (brick) {
        verticalValue = brick->VerticalJumpForce;
        horizontalValue = brick->HorizontalJumpForce;
    }
    if (shield) SlowMoValue = shield->SlowMoValue;
    // Setting a slider that moves runs its handler, which may round the field.
    if (verticalSlider) verticalSlider->SetValue(verticalValue);
    if (horizontalSlider) horizontalSlider->SetValue(horizontalValue);
    if (slowMotionSlider) slowMotionSlider->SetValue(SlowMoValue);
    if (verticalText)
        verticalText->text = JumpLabel(verticalValue, minVerticalJump, maxVerticalJump);
    if (horizontalText)
        horizontalText->text = JumpLabel(horizontalValue, minHorizontalJump, maxHorizontalJump);
    SetSlowMotionLabel(SlowMoValue < StaticStrings::minSlowTimeStart
                           ? std::string(kSlowMotionOff)
                           : fmt::format("{}s", FormatOneDecimal(SlowMoValue)));
}

std::string InGameSetting::JumpLabel(float value, float min, float max) const {
    const float range = max - min;
    const float share = range > 0 ? Mathf::Clamp01((value - min) / range) : 0.0f;
    return fmt::format("{}m", FormatOneDecimal(1.0f + share * range));
}

void InGameSetting::SetSlowMotionLabel(const std::string& label) {
    if (slowMotionText) slowMotionText->text = label;
}

void InGameSetting::UpdateVerticalJump(float value) {
    verticalValue = RoundToEvenTenth(value);
    if (verticalText) verticalText->text = JumpLabel(value, minVerticalJump, maxVerticalJump);
}

void InGameSetting::UpdateHorizontalJump(float value) {
    horizontalValue = RoundToEvenTenth(value);
    if (horizontalText)
        horizontalText->text = JumpLabel(value, minHorizontalJump, maxHorizontalJump);
}

void InGameSetting::UpdateSlowMotion(float value) {
    if (value < StaticStrings::minSlowTimeStart) {
        SlowMoValue = 0;
        SetSlowMotionLabel(kSlowMotionOff);
        return;
    }
    SlowMoValue = std::clamp(RoundToEvenTenth(value), StaticStrings::minSlowTimeStart, maxSlowTime);
    SetSlowMotionLabel(fmt::format("{}s", FormatOneDecimal(SlowMoValue)));
}

void InGameSetting::UpdateMusicVolume(float value) {
    if (AudioManager* audio = AudioManager::Instance()) audio->SetMusicVolume(value);
    ShowSprite(musicIcon, musicSprites, value < kMutedVolume ? 1 : 0);
}

void InGameSetting::UpdateSoundVolume(float value) {
    if (AudioManager* audio = AudioManager::Instance()) audio->SoundVolume = value;
    if (lavaWall && lavaWall->lavaAudioSource) lavaWall->lavaAudioSource->volume = value;
    ShowSprite(soundIcon, soundSprites, value < kMutedVolume ? 1 : 0);
}

void InGameSetting::UpdateVibration(bool value) {
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlayAudioClip(SoundChannel::Click, "Click");
    if (vibrationKnob)
        vibrationKnob->SetLocalPosition(value ? Vector3(50, -4, 0) : Vector3(-50, -4, 0));
    const size_t index = value ? 0 : 1;
    ShowSprite(vibrationIcon, vibrationIcons, index);
    if (vibrationBackground && index < statusColors.size())
        vibrationBackground->color = statusColors[index];
    if (vibrationKnobImage) vibrationKnobImage->color = value ? Color(1, 1, 1, 1) : Palette::grey;
    PlayerPrefs::SetInt(kVibrationsKey, value ? 1 : 0);
    if (VibrationSwitch* manager = gameManager.get()) manager->SetCanVibrate(value);
}

}  // namespace kolvant
