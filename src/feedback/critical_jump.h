// The slow-motion shield: near misses ease time down for a moment and charge a gauge; a full
// gauge gives the brick a timed shield (the inherited countdown), shown by a draining gauge and
// a bubble that fades over the last part of the shield time.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/shader.h"
#include "run/async_timer.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class BrickController;
class SpriteRenderer;
class VisualFeedback;

/// A wait of a fixed number of real (unscaled) seconds, built once and reused.
struct RealtimeWait {
    float seconds = 0;
};

class CriticalJump : public AsyncTimer, public ShieldState {
public:
    CriticalJump();

    RoutineHandle slowMoSequence;
    RoutineHandle shieldFillSequence;
    RealtimeWait slowMoWait;
    RealtimeWait shieldSlowWait;
    /// Real seconds a slow motion holds; kept in [minSlowTime, maxSlowTime] by UpdateSlowMotion.
    float SlowMoValue = 0.7f;
    float shieldBuildUp = 0;
    bool shieldActive = false;
    Color normalMode = Color::White();
    Color colorMode = Color::White();
    float maxShieldBuildUp = 10;
    float shieldBuildUpValue = 1;
    /// Game seconds.
    float shieldActiveTime = 7;
    float slowTimeScale = 0.4f;
    float ShieldTimeScale = 0.4f;
    bool isInSlowMo = false;
    /// The gauge; this object's own sprite when the scene leaves it unset.
    Ref<SpriteRenderer> spriteRenderer;
    Ref<kolvant::BrickController> BrickController;
    MaterialPropertyBlock propBlock;
    MaterialPropertyBlock shieldPropBlock;
    int radialFill = 0, outlineColor = 0, outlineGlow = 0, mainColor = 0, shieldFade = 0;
    /// The screen look of slow motion, set by the scene; without one the look stays as it is.
    Ref<VisualFeedback> look;
    /// The bubble, a child of this object, shown only while the shield is active.
    Ref<SpriteRenderer> ShieldSprite;
    /// Share of the shield time after which the bubble starts to fade.
    float shieldfadeVisualFactor = 0.7f;

    void UpdateSlowMotion(float value);
    void SetSlowMoProperties(GameMode mode) override;
    void ResetSlowMo(GameState state) override;
    void ResetShield() override;
    bool IsShieldActive() const override { return shieldActive; }

    void AddShieldBuild(float amount, float fillDuration);
    bool CanTriggerSlowMo();
    void UpdateShield(float progress);
    void SetRadialFillProperty(float radialFillValue);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    Routine TriggerSlowMo();
    /// Eases the time scale for the slow motion numbered `run`; stops once another owns time.
    Routine LerpTimeScale(float target, float duration, int run);
    Routine AnimateShieldFill(float targetValue, float duration);
    void InitializeProperties();
    bool GameOver() const;
    void SetPlatformTriggers(bool trigger);

    EventHandle tickHandler_ = 0;
    EventHandle progressHandler_ = 0;
    /// Numbers the slow motions; a reset ends the current one's hold on the time scale.
    int slowMoRun_ = 0;
};

}  // namespace kolvant
