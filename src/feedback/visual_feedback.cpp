#include "feedback/visual_feedback.h"

#include "engine/render/post_processing.h"
#include "feedback/audio_manager.h"
#include "feedback/comfort_options.h"

namespace kolvant {

void VisualFeedback::Awake() {
    if (postProcessingVolume && postProcessingVolume->profile) {
        const VolumeProfile& profile = *postProcessingVolume->profile;
        vignette = profile.Get<Vignette>();
        chromatic = profile.Get<ChromaticAberration>();
        colorAdjust = profile.Get<ColorAdjustments>();
        lensDistortion = profile.Get<LensDistortion>();
    }
    // The scene may tune the look at rest (the menu's vignette); the exit goes back to it.
    if (vignette) restVignette = vignette->intensity;
    if (chromatic) restChromatic = chromatic->intensity;
    if (colorAdjust) restSaturation = colorAdjust->saturation;
    if (lensDistortion) restDistortion = lensDistortion->intensity;
}

void VisualFeedback::OnDestroy() {
    KillSequence();
}

Sequence VisualFeedback::BuildLook(float vignetteTo, float chromaticTo, float saturationTo,
                                   float distortionTo, float duration) {
    if (Comfort().calmEffects) {
        // Calm: the screen neither fringes nor bends, and darkens at its edges half as much.
        chromaticTo = 0;
        distortionTo = 0;
        vignetteTo = restVignette + (vignetteTo - restVignette) * kCalmEffectShare;
    }
    Sequence sequence = Tweens::NewSequence(this);
    // Each effect starts from where it stands, so a quick reversal carries on smoothly.
    auto place = [&sequence, first = true](TweenHandle tween) mutable {
        if (first)
            sequence.Append(tween);
        else
            sequence.Join(tween);
        first = false;
    };
    // The overrides belong to the volume's profile, which outlives this component's tweens:
    // the sequence is killed with this component.
    if (Vignette* v = vignette)
        place(Tweens::To(
            this, [v] { return v->intensity; }, [v](const float& x) { v->intensity = x; },
            vignetteTo, duration));
    if (ChromaticAberration* c = chromatic)
        place(Tweens::To(
            this, [c] { return c->intensity; }, [c](const float& x) { c->intensity = x; },
            chromaticTo, duration));
    if (ColorAdjustments* a = colorAdjust)
        place(Tweens::To(
            this, [a] { return a->saturation; }, [a](const float& x) { a->saturation = x; },
            saturationTo, duration));
    if (LensDistortion* d = lensDistortion)
        place(Tweens::To(
            this, [d] { return d->intensity; }, [d](const float& x) { d->intensity = x; },
            distortionTo, duration));
    return sequence;
}

void VisualFeedback::PlayEnterSlowMoEffect(float duration, std::function<void()> onComplete) {
    KillSequence();
    if (AudioManager* audio = AudioManager::Instance()) audio->SetTempo_SlowMo(duration);
    effectSequence = BuildLook(vignetteIntensity, chromaticIntensity, saturationIntensity,
                               distortionIntensity, duration);
    if (onComplete) effectSequence.OnComplete(std::move(onComplete));
}

void VisualFeedback::PlayExitSlowMoEffect(float duration, std::function<void()> onComplete) {
    KillSequence();
    if (AudioManager* audio = AudioManager::Instance()) audio->SetTempo_Normal(false, 0.01f);
    effectSequence =
        BuildLook(restVignette, restChromatic, restSaturation, restDistortion, duration);
    if (onComplete) effectSequence.OnComplete(std::move(onComplete));
}

void VisualFeedback::KillSequence() {
    if (effectSequence && effectSequence.IsActive()) {
        effectSequence.Kill(false);
        effectSequence = Sequence();
    }
}

}  // namespace kolvant
