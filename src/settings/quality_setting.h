// The graphics quality level: detected from the device on the first launch, stored, changed
// with a three-step slider. A level decides the background's material, whether the 2D lights
// are on and whether the bloom is on. QualityChecker applies the stored level in scenes
// without the slider.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/singleton.h"
#include "engine/render/shader.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class Image;
class Light2D;
class Slider;
class SpriteRenderer;
class Text;
class Volume;

/// Low for at most four cores, a weak graphics chip or at most 3000 MB; High for more than
/// 6000 MB with at least seven cores; Medium otherwise.
QualityLevel DetectQuality(int systemMemoryMB, int processorCount,
                           const std::string& graphicsDeviceName);
/// The level for this device's facts.
QualityLevel AutoDetectQualityOfDevice();
/// "Low", "Medium" or "High".
const char* QualityName(QualityLevel level);

/// Shared by both components: the stored level, or the detected one, stored at once.
QualityLevel LoadOrDetectQuality();

class QualitySetting : public Behaviour, public Singleton<QualitySetting>, public QualitySource {
public:
    static constexpr const char* QUALITY_PREF_KEY = "GraphicsSettings";

    /// Whole-number values 0, 1, 2.
    Ref<Slider> qualitySlider;
    /// One letter beside the slider.
    Ref<Text> qualityText;
    Ref<Image> sliderFillImage;
    std::vector<Ref<Light2D>> sceneLights;
    Ref<SpriteRenderer> Background;
    MaterialPtr litBG;
    MaterialPtr UnlitBG;
    Ref<Volume> postProcessingVolume;
    QualityLevel currentQuality = QualityLevel::High;

    QualityLevel AutoDetectQuality() const { return AutoDetectQualityOfDevice(); }
    void ApplySettings(QualityLevel quality);
    /// The slider's listener: applies and stores the level.
    void UpdateGraphicsQuality(float value);
    void SetQualitySliderData();
    QualityLevel GetCurrentQuality() const override { return currentQuality; }
    void SetBloomActive(bool active);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
};

class QualityChecker : public Behaviour {
public:
    std::vector<Ref<Light2D>> sceneLights;
    Ref<SpriteRenderer> Background;
    MaterialPtr litBG;
    MaterialPtr UnlitBG;
    Ref<Volume> postProcessingVolume;
    QualityLevel currentQuality = QualityLevel::High;

    QualityLevel AutoDetectQuality() const { return AutoDetectQualityOfDevice(); }
    void ApplySettings(QualityLevel quality);
    QualityLevel GetCurrentQuality() const { return currentQuality; }
    void SetBloomActive(bool active);

protected:
    void Start() override;
};

}  // namespace kolvant
