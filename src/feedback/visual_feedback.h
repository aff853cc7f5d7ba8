// The screen look of slow motion: vignette, chromatic aberration, desaturation and lens
// distortion eased in and out together, with the music's slow tempo while the look is on.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace kolvant {

class Volume;
struct Vignette;
struct ChromaticAberration;
struct ColorAdjustments;
struct LensDistortion;

class VisualFeedback : public Behaviour {
public:
    Ref<Volume> postProcessingVolume;
    float vignetteIntensity = 0.4f;
    float chromaticIntensity = 0.5f;
    float saturationIntensity = -30.0f;
    float distortionIntensity = -0.2f;

    /// Overrides of the volume's profile; null where the profile lacks the effect.
    Vignette* vignette = nullptr;
    ChromaticAberration* chromatic = nullptr;
    ColorAdjustments* colorAdjust = nullptr;
    LensDistortion* lensDistortion = nullptr;
    Sequence effectSequence;
    /// The scene's own look, taken when created: what the exit returns to.
    float restVignette = 0;
    float restChromatic = 0;
    float restSaturation = 0;
    float restDistortion = 0;

    void PlayEnterSlowMoEffect(float duration, std::function<void()> onComplete);
    void PlayExitSlowMoEffect(float duration, std::function<void()> onComplete);
    /// Stops the running change where it stands.
    void KillSequence();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Sequence BuildLook(float vignetteTo, float chromaticTo, float saturationTo, float distortionTo,
                       float duration);
};

}  // namespace kolvant
