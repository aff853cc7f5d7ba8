/*
 * Picks a graphics level and applies it to the background material, the lights and the bloom.
 * LoadOrDetectQuality supplies the level from the preferences or, the first time, from the
 * device's memory, processor count and graphics chip. QualitySetting adds a slider whose changes
 * are applied and stored; QualityChecker applies the level once at start and offers no choice.
 * Both share ApplyLevel and SetBloom, and differ in what they do with the bloom at High.
 */
#include "settings/quality_setting.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/light_2d.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "services/device.h"
#include "services/services.h"

namespace kolvant {

namespace {

struct LevelLook {
    const char* label;
    Color fill;
};

// The level's number is the index, so the rows must stay in the order Low, Medium, High, and a
// level made from a raw number has to pass through FromStored first.
const LevelLook& Look(QualityLevel level) {
    static const LevelLook looks[] = {
        {"L", Color(1, 0, 0, 1)}, {"M", Color(1, 0.65f, 0, 1)}, {"H", Color(0, 1, 0, 1)}};
    return looks[static_cast<int>(level)];
}

QualityLevel FromStored(int value) {
    // A value outside the three levels reads as the nearest one.
    return static_cast<QualityLevel>(std::clamp(value, 0, 2));
}

// Low pairs the unlit material with disabled lights, and the other levels pair the lit one with
// enabled lights, so the two have to switch together. A missing material leaves the background as
// it is. The volume is enabled at each level; the callers decide about the bloom.
void ApplyLevel(QualityLevel quality, const std::vector<Ref<Light2D>>& lights,
                SpriteRenderer* background, const MaterialPtr& lit, const MaterialPtr& unlit,
                Volume* volume) {
    const bool low = quality == QualityLevel::Low;
    const MaterialPtr& material = low ? unlit : lit;
    if (background && material) background->SetSharedMaterial(material);
    for (const Ref<Light2D>& light : lights)
        if (light) light->SetEnabled(!low);
    if (volume) volume->SetEnabled(true);
}

void SetBloom(Volume* volume, bool active) {
    if (!volume || !volume->profile) return;
    if (Bloom* bloom = volume->profile->Get<Bloom>()) bloom->active = active;
}

}  // namespace

// One weak property is enough to lower the level, while High needs all of them. With no chip name
// matched, 8 processors and 6000 MB give Medium, 7 processors and 6001 MB give High, and 4
// processors give Low whatever the memory. The chip name is lowered first because the list is in
// lower case and find() respects case.
QualityLevel DetectQuality(int systemMemoryMB, int processorCount,
                           const std::string& graphicsDeviceName) {
    std::string chip = graphicsDeviceName;
    std::transform(chip.begin(), chip.end(), chip.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    bool weak = false;
    for (const char* name : {"mali", "powervr", "adreno 3", "adreno 4", "sgx", "tegra"})
        if (chip.find(name) != std::string::npos) {
            weak = true;
            break;
        }
    if (processorCount < 5 || weak || systemMemoryMB <= 3000) return QualityLevel::Low;
    if (systemMemoryMB < 6001 || processorCount < 7) return QualityLevel::Medium;
    return QualityLevel::High;
}

QualityLevel AutoDetectQualityOfDevice() {
    // Without device services nothing is known of the hardware: the lightest level.
    ServiceHub* hub = ServiceHub::Find();
    const DeviceFacts facts = hub ? hub->device().Facts() : DeviceFacts{};
    return DetectQuality(facts.systemMemoryMB, facts.processorCount, facts.graphicsDeviceName);
}

const char* QualityName(QualityLevel level) {
    switch (level) {
        case QualityLevel::Low:
            return "Low";
        case QualityLevel::Medium:
            return "Medium";
        case QualityLevel::High:
            return "High";
    }
    return "High";
}

QualityLevel LoadOrDetectQuality() {
    const std::string key = QualitySetting::QUALITY_PREF_KEY;
    if (PlayerPrefs::HasKey(key)) return FromStored(PlayerPrefs::GetInt(key));
    const QualityLevel detected = AutoDetectQualityOfDevice();
    // Stored at once, so later starts skip the detection and a level chosen on the slider, kept
    // under the same key, takes its place.
    PlayerPrefs::SetInt(key, static_cast<int>(detected));
    return detected;
}

void QualitySetting::Awake() {
    // Only the instance that wins the claim becomes the current source; the slider listener below
    // is added either way.
    if (ClaimInstance(this)) QualitySource::SetCurrent(this);
    if (qualitySlider)
        qualitySlider->onValueChanged.Add([this](float v) { UpdateGraphicsQuality(v); }, this);
}

void QualitySetting::Start() {
    currentQuality = LoadOrDetectQuality();
    // Reads currentQuality, so the level has to be loaded before this call.
    SetQualitySliderData();
    ApplySettings(currentQuality);
}

void QualitySetting::OnDestroy() {
    // Clears every listener on the slider, not just the one added in Awake.
    if (qualitySlider) qualitySlider->onValueChanged.Clear();
    ReleaseInstance(this);
}

void QualitySetting::ApplySettings(QualityLevel quality) {
    currentQuality = quality;
    const LevelLook& look = Look(quality);
    if (qualityText) qualityText->text = look.label;
    if (sliderFillImage) sliderFillImage->color = look.fill;
    ApplyLevel(quality, sceneLights, Background.get(), litBG, UnlitBG, postProcessingVolume.get());
    // The bloom is written in both directions: after a move to Low has switched it off, going back
    // to High must switch it on again.
    if (postProcessingVolume) SetBloomActive(quality == QualityLevel::High);
    Log::Info("Applied {0} Quality Settings", QualityName(quality));
}

void QualitySetting::UpdateGraphicsQuality(float value) {
    if (!qualitySlider) return;
    // The cast drops the fraction before the clamp: 1.9 becomes 1, Medium, and 5 becomes 2, High.
    const QualityLevel quality = FromStored(static_cast<int>(value));
    ApplySettings(quality);
    PlayerPrefs::SetInt(QUALITY_PREF_KEY, static_cast<int>(quality));
}

void QualitySetting::SetQualitySliderData() {
    if (qualitySlider) qualitySlider->SetValue(static_cast<float>(currentQuality));
}

void QualitySetting::SetBloomActive(bool active) {
    SetBloom(postProcessingVolume.get(), active);
}

void QualityChecker::Start() {
    currentQuality = LoadOrDetectQuality();
    ApplySettings(currentQuality);
}

void QualityChecker::ApplySettings(QualityLevel quality) {
    currentQuality = quality;
    ApplyLevel(quality, sceneLights, Background.get(), litBG, UnlitBG, postProcessingVolume.get());
    // At High the bloom keeps whatever the profile says.
    if (postProcessingVolume && quality != QualityLevel::High) SetBloomActive(false);
    Log::Info("Applied {0} Quality Settings", QualityName(quality));
}

void QualityChecker::SetBloomActive(bool active) {
    SetBloom(postProcessingVolume.get(), active);
}

}  // namespace kolvant
