// How the run core reaches components of the layers above it (sound, haptics, the shield, the
// trail, the lava, the pause panel, the camera shake) without depending on them: each of those
// implements one of the small interfaces below, and the run holds it through a Link (run/link.h
// says who sets one and when it may be null).
#pragma once

#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/pooled_function.h"
#include "run/game_enums.h"
#include "run/link.h"

namespace kolvant {

/// A dialog that scales up to open and down to close (the screens' pop-up animation).
class PopUpPanel {
public:
    /// Pooled: the revive offer opens and closes its dialog at every game over.
    using Callback = PooledFunction<void(bool)>;
    /// Plays the opening animation; `onPoped` (may be empty) runs when it ends.
    virtual void PopUp(Callback onPoped) = 0;
    /// Plays the closing animation; `onDisabled` (may be empty) gets false when it ends.
    virtual void Disable(Callback onDisabled) = 0;

protected:
    ~PopUpPanel() = default;
};

/// What showing the main menu asks of the run director.
class MenuCameraReset {
public:
    /// Disables the virtual camera and puts both cameras back at the start.
    virtual void ResetCameraOnMenu() = 0;

protected:
    ~MenuCameraReset() = default;
};

/// The game manager's vibration switch.
class VibrationSwitch {
public:
    virtual void SetCanVibrate(bool on) = 0;

protected:
    ~VibrationSwitch() = default;
};

/// The sound-effect channels of the audio manager; with none live the run plays no sound.
class SoundPlayer : public CurrentSlot<SoundPlayer> {
public:
    virtual void PlayAudioClip(int index, const std::string& clipName) = 0;
    virtual void StopAudioClip(int index) = 0;

protected:
    ~SoundPlayer() = default;
};

/// The game manager's vibration.
class HapticPlayer : public CurrentSlot<HapticPlayer> {
public:
    virtual void Vibrate(HapticType type) = 0;

protected:
    ~HapticPlayer() = default;
};

/// The slow-motion shield as the brick sees it.
class ShieldState {
public:
    virtual bool IsShieldActive() const = 0;
    virtual void ResetSlowMo(GameState state) = 0;
    virtual void ResetShield() = 0;
    /// Colours the gauge for the mode and resets the shield; the last step of a run's start.
    virtual void SetSlowMoProperties(GameMode mode) = 0;

protected:
    ~ShieldState() = default;
};

/// The multiplier trail and label.
class MultiplierDisplay {
public:
    /// Shows a new multiplier; `onComplete` (may be empty) gets true once its animation ends.
    virtual void UpdateTrailLength(int multiplier, std::function<void(bool)> onComplete) = 0;
    /// The decay gauge, from full at 0 to empty at 1.
    virtual void UpdateMaskFill(float time) = 0;

protected:
    ~MultiplierDisplay() = default;
};

/// The rising lava wall.
class LavaControl {
public:
    virtual void ResetLava() = 0;

protected:
    ~LavaControl() = default;
};

/// The pause and jump-tuning panel.
class PauseControl {
public:
    virtual bool IsPaused() const = 0;
    /// Applies the player's saved jump forces and slow-motion time.
    virtual void CheckLockerState() = 0;

protected:
    ~PauseControl() = default;
};

class CameraShaker {
public:
    virtual void ShakeCamera(float intensity, float frequency, float duration, float fade) = 0;
    /// Ends any shake at once and starts the noise from its beginning: a run's shakes must not
    /// follow on from the last run's.
    virtual void ResetShake() = 0;

protected:
    ~CameraShaker() = default;
};

/// The music track of the audio manager.
class MusicPlayer : public CurrentSlot<MusicPlayer> {
public:
    virtual void SetMusic(int index, float fadeDuration) = 0;

protected:
    ~MusicPlayer() = default;
};

/// The run's score label.
class ScoreLabel {
public:
    virtual void JustUpdateText(int value, bool isTime) = 0;

protected:
    ~ScoreLabel() = default;
};

/// The rating prompt's run counter.
class RatePrompt {
public:
    virtual void LoadRateInterval() = 0;
    virtual void DecreaseRateInterval() = 0;

protected:
    ~RatePrompt() = default;
};

/// The revive offer; it answers with Gameplay::AdRestart or Gameplay::ShowEndResult.
class ReviveOffer {
public:
    virtual void UpdateWatchPanel(bool status) = 0;
    /// Hides the offer and stops its countdown; a stand-in that shows no offer ignores it.
    virtual void DisableWatchAds(bool /*disable*/) {}

protected:
    ~ReviveOffer() = default;
};

/// The end-of-run panel.
class RunResults {
public:
    virtual void OnEndGameResult(int score, GameMode mode, int bestMultiplier) = 0;

protected:
    ~RunResults() = default;
};

/// The title logo of the menu.
class TitleLogo {
public:
    virtual void SetLogoVisible(bool status) = 0;

protected:
    ~TitleLogo() = default;
};

/// The player's stored bests and the profile that reports new ones.
class PlayerRecords : public CurrentSlot<PlayerRecords> {
public:
    /// The stored best for NormalScore, ColorScore or Multiplier.
    virtual int StoredBest(UserStatsKey key) const = 0;
    virtual void UpdateUserStats(int value, UserStatsKey key) = 0;

protected:
    ~PlayerRecords() = default;
};

/// The screen states of the panel manager ("Menu", "Game", ...).
class ScreenStates : public CurrentSlot<ScreenStates> {
public:
    virtual void SetCanvasState(const std::string& name) = 0;

protected:
    ~ScreenStates() = default;
};

/// The graphics level chosen by the quality setting.
class QualitySource : public CurrentSlot<QualitySource> {
public:
    virtual QualityLevel GetCurrentQuality() const = 0;

    /// The live level, High when nothing chose one.
    static QualityLevel Level() {
        QualitySource* q = Current();
        return q ? q->GetCurrentQuality() : QualityLevel::High;
    }

protected:
    ~QualitySource() = default;
};

class GameObject;
class SpriteRenderer;

/// The glowing border of a colour wall.
class WallBorder {
public:
    /// The border's colour at once, without its easing.
    virtual void UpdateDirectColor(const Color& color) = 0;
    virtual void SetChildColor(const Color& color) = 0;
    /// The border's own sprite and its dust particles; either may be null.
    virtual SpriteRenderer* BorderSprite() = 0;
    virtual GameObject* BorderParticles() = 0;

protected:
    ~WallBorder() = default;
};

}  // namespace kolvant
