/*
 * Turns near misses with damage platforms into short slow motions that charge a gauge, and runs
 * the shield once the gauge is full. A trigger contact starts a coroutine that eases the global
 * time scale down, adds charge, holds, then eases back. The charge that fills the gauge starts the
 * inherited timer; its progress events redraw gauge and bubble, and its OnTick handler resets the
 * shield. Sequences share the time scale through a run number, and easing under an outdated number
 * stops. Awake has to run before the gauge is drawn, because it resolves the shader property ids.
 */
#include "feedback/critical_jump.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/sprite_renderer.h"
#include "feedback/audio_manager.h"
#include "feedback/visual_feedback.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/run_links.h"
#include "run/run_tape.h"
#include "run/sound_channels.h"
#include "run/static_strings.h"

namespace kolvant {

namespace {

constexpr float kEnterDuration = 0.1f;
constexpr float kExitDuration = 0.5f;
constexpr float kBaseFixedStep = 0.02f;
// Counts the degrees cut away from the ring, so 360 shows nothing and 0 shows the whole ring.
constexpr float kEmptyGauge = 360.0f;

void SetTime(float scale) {
    Time::SetTimeScale(scale);
    // The physics step shrinks with the time scale, so slow motion keeps the same number of steps
    // per real second: at scale 0.4 the step is 0.008 game seconds, still 50 steps a second.
    Time::SetFixedDeltaTime(scale * kBaseFixedStep);
}

}  // namespace

CriticalJump::CriticalJump() {
    SlowMoValue = 0.7f;
    maxShieldBuildUp = 10;
    shieldfadeVisualFactor = 0.7f;
    tickInterval = 0.1f;
}

void CriticalJump::Awake() {
    BrickController = gameObject().GetComponentInParent<kolvant::BrickController>();
    maxShieldBuildUp = StaticStrings::maxShieldBuildUp;
    shieldBuildUpValue = StaticStrings::shieldBuildUpValue;
    shieldActiveTime = StaticStrings::shieldActiveTime;
    slowTimeScale = StaticStrings::slowedTimeScale;
    ShieldTimeScale = StaticStrings::shieldSlowDown;
    shieldSlowWait = {0.15f};
    // The tuning panel rebuilds this before a run's first near miss; until then it holds the
    // default.
    slowMoWait = {SlowMoValue};
    // The two hooks live on RunTape, not in this object, so they capture a Ref and test it on each
    // call instead of relying on a raw `this`.
    Ref<CriticalJump> self(this);
    RunTape::readSlowMotion = [self] { return self ? self->SlowMoValue : 0.0f; };
    RunTape::applySlowMotion = [self](float seconds) {
        if (self) self->UpdateSlowMotion(seconds);
    };
    InitializeProperties();
    // Created charging at zero: the gauge is empty until the first near miss, on the menu too.
    SetRadialFillProperty(kEmptyGauge);
}

void CriticalJump::InitializeProperties() {
    if (!spriteRenderer) spriteRenderer = GetComponent<SpriteRenderer>();
    if (!ShieldSprite) {
        // The bubble is a child; the gauge on this object must not be taken for it, or hiding
        // the bubble would switch the whole shield off. It may be hidden while the shield rests.
        for (SpriteRenderer* candidate :
             gameObject().GetComponentsInChildren<SpriteRenderer>(true)) {
            if (candidate != spriteRenderer.get()) {
                ShieldSprite = candidate;
                break;
            }
        }
    }
    propBlock = MaterialPropertyBlock();
    shieldPropBlock = MaterialPropertyBlock();
    radialFill = Shader::PropertyToID("_RadialClip2");
    outlineColor = Shader::PropertyToID("_OutlineColor");
    outlineGlow = Shader::PropertyToID("_OutlineGlow");
    mainColor = Shader::PropertyToID("_Color");
    shieldFade = Shader::PropertyToID("_FadeAmount");
}

void CriticalJump::OnEnable() {
    // The handles are kept so that OnDisable can remove exactly these two handlers; without that,
    // each re-enable would add another pair and the shield would be reset and redrawn more than
    // once per event.
    tickHandler_ = OnTick.Add([this] { ResetShield(); }, this);
    progressHandler_ = OnProgressUpdate.Add([this](float p) { UpdateShield(p); }, this);
}

void CriticalJump::OnDisable() {
    OnTick.Remove(tickHandler_);
    OnProgressUpdate.Remove(progressHandler_);
    tickHandler_ = progressHandler_ = 0;
}

bool CriticalJump::GameOver() const {
    return BrickController && BrickController->_gameState == GameState::GameOver;
}

void CriticalJump::SetPlatformTriggers(bool trigger) {
    if (Gameplay* gameplay = Gameplay::Instance()) gameplay->UpadatePlatformTriggers(trigger);
}

void CriticalJump::UpdateSlowMotion(float value) {
    SlowMoValue = Mathf::Clamp(value, StaticStrings::minSlowTime, StaticStrings::maxSlowTime);
    // The wait holds its own copy of the seconds, so it has to be rebuilt whenever SlowMoValue
    // changes. The tape is given the clamped value, not the requested one.
    slowMoWait = {SlowMoValue};
    RunTape::NoteSlowMotion(SlowMoValue);
}

bool CriticalJump::CanTriggerSlowMo() {
    // Returning here uses no random number, so the shared generator advances only for near misses
    // made while the shield is active.
    if (!shieldActive) return true;
    return Random::value() < StaticStrings::shieldSlowMoProbability;
}

void CriticalJump::OnTriggerEnter2D(Collider2D& other) {
    Platform* piece = other.GetComponent<Platform>();
    if (!piece || piece->platformType != PlatformType::Damage) return;
    // Drawn before the later tests so the shared generator advances the same either way.
    if (!CanTriggerSlowMo()) return;
    if (isInSlowMo) return;
    if (GameOver()) return;
    slowMoSequence = StartCoroutine(TriggerSlowMo());
}

Routine CriticalJump::TriggerSlowMo() {
    if (isInSlowMo) co_return;
    isInSlowMo = true;
    // Taking the next number makes this sequence the owner of the time scale. ResetSlowMo raises
    // the number too, which ends the hold of a sequence still running.
    const int run = ++slowMoRun_;
    const bool allowed = SlowMoValue >= StaticStrings::minSlowTimeStart;
    // Chosen before the charge is added, so the near miss that completes the gauge still fills it
    // at the unshielded pace: 0.7 s with the default SlowMoValue, against 0.15 s while a shield is
    // up.
    const float fillDuration = shieldActive ? shieldSlowWait.seconds : slowMoWait.seconds;

    if (allowed && !GameOver()) {
        if (shieldActive) {
            co_await LerpTimeScale(ShieldTimeScale, kEnterDuration, run);
        } else {
            if (AudioManager* audio = AudioManager::Instance())
                audio->PlayAudioClip(SoundChannel::SlowMo, "SlowIn");
            co_await LerpTimeScale(slowTimeScale, kEnterDuration, run);
            if (!shieldActive && look) look->PlayEnterSlowMoEffect(kEnterDuration, nullptr);
        }
    }

    // Also reached when SlowMoValue is below minSlowTimeStart: such a near miss still charges the
    // gauge, only without slowing time or holding.
    AddShieldBuild(shieldBuildUpValue, fillDuration);
    if (!allowed || GameOver()) {
        if (run == slowMoRun_) isInSlowMo = false;
        co_return;
    }

    // Chosen again: the near miss that just completed the charge holds only briefly.
    co_await WaitForSecondsRealtime(shieldActive ? shieldSlowWait.seconds : slowMoWait.seconds);

    // Read again after the hold. A near miss that has just completed the charge skips the exit
    // sound and look here; ResetShield asks for the exit look when the shield ends.
    if (!shieldActive) {
        if (AudioManager* audio = AudioManager::Instance())
            audio->PlayAudioClip(SoundChannel::SlowMo, "SlowOut");
        if (look) look->PlayExitSlowMoEffect(kExitDuration, nullptr);
    }
    co_await LerpTimeScale(1.0f, kExitDuration, run);
    // A newer slow motion, started after a reset, keeps its own guard.
    if (run == slowMoRun_) isInSlowMo = false;
}

Routine CriticalJump::LerpTimeScale(float target, float duration, int run) {
    const float start = Time::timeScale();
    float t = 0;
    do {
        // A pause or a resume gave time back its normal pace; this sequence no longer owns it.
        if (run != slowMoRun_) co_return;
        // Unscaled time is used because the easing changes the scaled clock it would otherwise be
        // measured by. Easing from 1 to 0.4 over 0.1 s, 0.05 real seconds give t = 0.5 and a scale
        // of 0.7. A duration of zero goes straight to the target in a single step.
        t = duration > 0 ? t + Time::unscaledDeltaTime() / duration : 1.0f;
        SetTime(start + (target - start) * Mathf::Clamp01(t));
        // A game over freezes the scale where it is until the reset puts it back to 1.
        if (GameOver()) co_return;
        co_await NextFrame();
    } while (t < 1.0f);
}

void CriticalJump::AddShieldBuild(float amount, float fillDuration) {
    if (GameOver() || shieldActive) return;
    shieldBuildUp = Mathf::Clamp(shieldBuildUp + amount, 0.0f, maxShieldBuildUp);
    // A charge of 3 out of 10 gives 360 - 0.3 × 360 = 252 degrees cut away; 10 out of 10 gives 0,
    // the full ring.
    const float target =
        kEmptyGauge - Mathf::Clamp01(shieldBuildUp / maxShieldBuildUp) * kEmptyGauge;
    // Two fills running together would both write the same property each frame, so the old one is
    // stopped before the new one starts.
    StopCoroutine(shieldFillSequence);
    shieldFillSequence = StartCoroutine(AnimateShieldFill(target, fillDuration));

    if (shieldBuildUp >= maxShieldBuildUp) {
        if (AudioManager* audio = AudioManager::Instance()) audio->SetHighestTempo(fillDuration);
        if (ShieldSprite) ShieldSprite->gameObject().SetActive(true);
        // The charge is spent at once, but the fill started above already has its target and still
        // runs to a full ring. From here the test at the top of this method refuses more charge
        // until ResetShield clears shieldActive.
        shieldBuildUp = 0;
        shieldActive = true;
        SetPlatformTriggers(false);
        StartTimer(shieldActiveTime, false);
    }
}

Routine CriticalJump::AnimateShieldFill(float targetValue, float duration) {
    if (GameOver()) {
        SetRadialFillProperty(kEmptyGauge);
        co_return;
    }
    // Starts from what the gauge shows now, so a fill that replaces an unfinished one continues
    // without a jump.
    const float start = spriteRenderer ? spriteRenderer->GetFloat(radialFill) : kEmptyGauge;
    float t = 0;
    do {
        t = duration > 0 ? t + Time::unscaledDeltaTime() / duration : 1.0f;
        SetRadialFillProperty(start + (targetValue - start) * Mathf::Clamp01(t));
        if (GameOver()) {
            SetRadialFillProperty(kEmptyGauge);
            co_return;
        }
        co_await NextFrame();
    } while (t < 1.0f);
    SetRadialFillProperty(targetValue);
}

void CriticalJump::SetRadialFillProperty(float radialFillValue) {
    if (!spriteRenderer) return;
    // The block is read back first so that this write changes only the clip angle and keeps the
    // colours and glow set by SetSlowMoProperties.
    spriteRenderer->GetPropertyBlock(propBlock);
    propBlock.SetFloat(radialFill, radialFillValue);
    spriteRenderer->SetPropertyBlock(propBlock);
}

void CriticalJump::UpdateShield(float progress) {
    // Progress runs the ring towards empty: 0.85 cuts away 306 of the 360 degrees.
    SetRadialFillProperty(Mathf::Clamp01(progress) * kEmptyGauge);
    float fade = 0;
    // With a factor of 0.7, progress 0.85 gives a fade of 0.15 / 0.3 = 0.5, and anything below 0.7
    // gives 0. A factor of exactly 1 is excluded because the divisor would be zero.
    if (progress >= shieldfadeVisualFactor && shieldfadeVisualFactor != 1.0f)
        fade =
            Mathf::Clamp01((progress - shieldfadeVisualFactor) / (1.0f - shieldfadeVisualFactor));
    if (!ShieldSprite) return;
    ShieldSprite->GetPropertyBlock(shieldPropBlock);
    shieldPropBlock.SetFloat(shieldFade, fade);
    ShieldSprite->SetPropertyBlock(shieldPropBlock);
}

void CriticalJump::ResetShield() {
    // Coroutines are stopped before the values are restored, otherwise a running easing or fill
    // could overwrite the time scale or the gauge on its next frame. With none left running, the
    // run number need not change, unlike in ResetSlowMo.
    StopAllCoroutines();
    if (look) look->PlayExitSlowMoEffect(0.0f, nullptr);
    if (ShieldSprite) ShieldSprite->gameObject().SetActive(false);
    slowMoSequence.reset();
    shieldFillSequence.reset();
    SetTime(1.0f);
    isInSlowMo = false;
    shieldActive = false;
    shieldBuildUp = 0;
    SetRadialFillProperty(kEmptyGauge);
    SetPlatformTriggers(true);
    StopTimer();
}

void CriticalJump::ResetSlowMo(GameState state) {
    // Raising the number makes LerpTimeScale give up on its next step, so the scale of 1 set below
    // stays. A sequence interrupted while easing in can still go on to add its charge.
    ++slowMoRun_;
    SetTime(1.0f);
    // The running sequence is left to finish its steps; only the guard is released.
    slowMoSequence.reset();
    isInSlowMo = false;
    // Set on each call, so a reset with any state other than GamePaused also clears the pause.
    isPaused = state == GameState::GamePaused;
}

void CriticalJump::SetSlowMoProperties(GameMode mode) {
    const QualityLevel quality = QualitySource::Level();
    if (spriteRenderer) spriteRenderer->GetPropertyBlock(propBlock);
    if (ShieldSprite) ShieldSprite->GetPropertyBlock(shieldPropBlock);
    const bool high = quality == QualityLevel::High;
    const Color color = mode == GameMode::Normal ? normalMode : colorMode;
    const float glow = mode == GameMode::Normal ? (high ? 4.0f : 1.0f) : (high ? 2.0f : 1.0f);
    propBlock.SetColor(outlineColor, color);
    propBlock.SetColor(mainColor, color);
    propBlock.SetFloat(outlineGlow, glow);
    if (spriteRenderer) spriteRenderer->SetPropertyBlock(propBlock);
    if (ShieldSprite) ShieldSprite->SetPropertyBlock(shieldPropBlock);
    // Comes last and ends any slow motion or shield in progress, so changing the mode leaves an
    // empty gauge in the new colours.
    ResetShield();
}

}  // namespace kolvant
