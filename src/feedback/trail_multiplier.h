// The multiplier shown three ways: the brick's flame trail (longer and hotter as it climbs,
// with sparkles), the pulsing "x" label whose coloured copy drains with the decay timer, and
// the music pitch.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/shader.h"
#include "feedback/color_gradient.h"
#include "run/run_links.h"

namespace kolvant {

class TrailRenderer;
class Renderer;
class ParticleSystem;
class RectTransform;
class Text;

class TrailMultiplier : public Behaviour, public MultiplierDisplay {
public:
    Ref<TrailRenderer> trail;
    /// Trail and sparkle colour by multiplier progress.
    ColorGradient flameGradient;
    /// Longest trail lifetime, seconds.
    float maxTrailTime = 0.3f;
    /// Trail lifetime per multiplier point, seconds.
    float trailIncreaseFactor = 0.02f;
    MaterialPropertyBlock _materialPropertyBlock;
    Ref<Renderer> _trailRenderer;
    Ref<ParticleSystem> sparklePS;
    int gradientBlend = 0;
    int trailBlend = 0;
    /// Multiplier at which colour, sparkle rate and music pitch saturate.
    int maxTrailEffect = 0;
    /// The sparkle system was set up and is playing.
    bool PSCache = false;
    /// The label group that pulses.
    Ref<RectTransform> scaler;
    Ref<Text> bottomCount;
    Ref<Text> TopCount;
    /// Its upper edge hides the top copy from above.
    Ref<RectTransform> Mask;
    float _maskHeight = 0;
    Color topColor = Color::White();
    float scaleDuration = 0.3f;
    float scaleFactor = 1.2f;
    float glowHighBlend = 0;

    void UpdateTrailLength(int multiplier, std::function<void(bool)> OnComplete) override;
    void UpdateMaskFill(float time) override;
    void ResetTrail();
    void SetShaderQuality();
    void UpdateParticleSystem(const Color& color, float rate);
    void InitSparkleModules();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void SetMaskTop(float offset);
};

}  // namespace kolvant
