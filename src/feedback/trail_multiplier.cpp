/*
 * Turns a multiplier into trail length, colour, sparkles, music pitch and a pulsing label. A
 * change enters through UpdateTrailLength, which sets the effects at once and swaps the label's
 * text halfway through the pulse; a multiplier of 1 goes through the reset instead. Between
 * changes the mask fill drains the coloured label on its own. Awake must run first, since it
 * prepares the shader ids and the saturation point the updates rely on.
 */
#include "feedback/trail_multiplier.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "feedback/audio_manager.h"
#include "run/static_strings.h"

namespace kolvant {

void TrailMultiplier::Awake() {
    PSCache = false;
    _trailRenderer = trail ? static_cast<Renderer*>(trail.get()) : nullptr;
    _materialPropertyBlock = MaterialPropertyBlock();
    gradientBlend = Shader::PropertyToID("_ColorRampLuminosity");
    trailBlend = Shader::PropertyToID("_OverlayBlend");
    // Single precision with halves to even, so the saturation point matches the tuned values.
    const float steps = maxTrailTime / trailIncreaseFactor;
    // The defaults give 0.3 / 0.02 = 15 steps to subtract. The result must stay above zero, as
    // UpdateTrailLength divides by it.
    maxTrailEffect = StaticStrings::MaxMultiplier - static_cast<int>(std::nearbyintf(steps));
    // Read before OnEnable, which writes this value to the renderer; in the other order it would
    // pin 0.
    if (_trailRenderer && _trailRenderer->sharedMaterial())
        glowHighBlend = _trailRenderer->sharedMaterial()->GetFloat(trailBlend);
}

void TrailMultiplier::OnEnable() {
    SetShaderQuality();
}

void TrailMultiplier::SetShaderQuality() {
    // Every level keeps the material's own blend; the block only pins it.
    if (!_trailRenderer) return;
    // Fetching the current block first keeps its other values, such as the colour ramp, when it is
    // written back.
    _trailRenderer->GetPropertyBlock(_materialPropertyBlock);
    _materialPropertyBlock.SetFloat(trailBlend, glowHighBlend);
    _trailRenderer->SetPropertyBlock(_materialPropertyBlock);
}

void TrailMultiplier::SetMaskTop(float offset) {
    if (Mask) Mask->SetOffsetMax({0.0f, offset});
}

// Time is the share already drained: at 0.25 and a height of 130 the top drops 32.5, hiding the
// upper quarter.
void TrailMultiplier::UpdateMaskFill(float time) {
    SetMaskTop(-Mathf::Clamp01(time) * _maskHeight);
}

void TrailMultiplier::UpdateTrailLength(int multiplier, std::function<void(bool)> OnComplete) {
    const std::string label = fmt::format("x{0}", multiplier);
    const float half = scaleDuration * 0.5f;

    if (multiplier == 1) {
        ResetTrail();
    } else {
        SetMaskTop(0.0f);
        if (TopCount) TopCount->color = topColor;
        if (trail) {
            // Multiplier 5 gives 0.1 s; 20 would give 0.4 s and is held at 0.3 s.
            trail->time = Mathf::Clamp(trailIncreaseFactor * static_cast<float>(multiplier), 0.0f,
                                       maxTrailTime);
            trail->emitting = true;
        }
        const float p =
            Mathf::Clamp01(static_cast<float>(multiplier) / static_cast<float>(maxTrailEffect));
        if (_trailRenderer) {
            _trailRenderer->GetPropertyBlock(_materialPropertyBlock);
            // Shifts progress to the range -1 to 0, reaching 0 at saturation.
            _materialPropertyBlock.SetFloat(gradientBlend, p - 1.0f);
            _trailRenderer->SetPropertyBlock(_materialPropertyBlock);
        }
        const Color color = flameGradient.Evaluate(p);
        if (AudioManager* audio = AudioManager::Instance()) audio->SetIncrementalTemp(p, 0.01f);
        UpdateParticleSystem(color,
                             static_cast<float>(Mathf::Clamp(multiplier, 0, maxTrailEffect)));
    }

    if (!scaler) {
        if (OnComplete) OnComplete(true);
        return;
    }
    // The label changes at the peak of the pulse; the callback waits for the pulse to end.
    Ref<TrailMultiplier> self(this);
    Transform& target = scaler->transform();
    // Also runs for multiplier 1. With the defaults it takes 0.15 s up to 1.2 and 0.15 s back.
    DOScale(target, Vector3(scaleFactor, scaleFactor, 1.0f), half)
        .SetEase(Ease::OutBack)
        .OnComplete([self, label, half, OnComplete = std::move(OnComplete)] {
            // If the component or label is gone by the peak, neither the text nor the callback
            // follows.
            TrailMultiplier* me = self.get();
            if (!me || !me->scaler) return;
            if (me->TopCount) me->TopCount->SetText(label);
            if (me->bottomCount) me->bottomCount->SetText(label);
            DOScale(me->scaler->transform(), Vector3(1, 1, 1), half)
                .SetEase(Ease::InBack)
                .OnComplete([OnComplete] {
                    if (OnComplete) OnComplete(true);
                });
        });
}

void TrailMultiplier::ResetTrail() {
    SetMaskTop(-_maskHeight);
    if (TopCount) TopCount->color = Color::White();
    if (trail) {
        trail->time = 0;
        // Drops the points already laid, so the flame vanishes at once.
        trail->Clear();
        trail->emitting = false;
    }
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->currentPitch = audio->normalPitch;
        audio->SetMusicPitch(audio->normalPitch, 0.01f);
    }
    UpdateParticleSystem(Color::White(), 0.0f);
}

// PSCache is set only once a system was started, so a missing one is looked for again on the next
// update.
void TrailMultiplier::InitSparkleModules() {
    if (!sparklePS) return;
    sparklePS->Play();
    PSCache = true;
}

void TrailMultiplier::UpdateParticleSystem(const Color& color, float rate) {
    if (!PSCache) InitSparkleModules();
    if (!sparklePS) return;
    sparklePS->main.startColor = color;
    sparklePS->emission.rateOverTime = rate;
}

}  // namespace kolvant
