/*
 * Checks how a graphics level is picked, remembered and applied to a scene. Detection is tested
 * alone over a table of devices; the scene tests pin the device facts, build the objects and step
 * a frame before reading the level. A stored "GraphicsSettings" value takes precedence over
 * detection, and a detected level is stored for the next launch.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/light_2d.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/slider.h"
#include "services/device.h"
#include "services/services.h"
#include "settings/quality_setting.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// In these cases the weakest fact decides: 16384 of memory with four cores is still Low, and six
// cores hold 8192 down to Medium. The Low limit for memory includes 3000, so 3001 is the first
// Medium.
TEST(QualityDetection, FollowsMemoryCoresAndChip) {
    struct Case {
        int memory, cores;
        const char* chip;
        QualityLevel expected;
    } cases[] = {
        {8192, 8, "Adreno 640", QualityLevel::High},
        {6000, 8, "Adreno 640", QualityLevel::Medium},
        {8192, 8, "Mali-G76", QualityLevel::Low},
        {16384, 4, "Adreno 740", QualityLevel::Low},
        {3000, 8, "Adreno 640", QualityLevel::Low},
        {3001, 8, "Adreno 640", QualityLevel::Medium},
        {8192, 6, "Adreno 640", QualityLevel::Medium},
        {8192, 8, "PowerVR Rogue", QualityLevel::Low},
        {8192, 8, "Adreno 430", QualityLevel::Low},
        {8192, 8, "NVIDIA Tegra X1", QualityLevel::Low},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectQuality(c.memory, c.cores, c.chip), c.expected)
            << c.chip << " " << c.memory << " " << c.cores;
}

class QualityTest : public testing::EngineTest {
protected:
    // The facts match the table's High row, so results do not depend on the machine running the
    // tests. They must be set before Build(), as the first launch detects from them.
    void SetUp() override {
        EngineTest::SetUp();
        ServiceHub::Install(*engine).device().OverrideFacts({"Android", 8192, 8, "Adreno 640"});
    }
    // The slider's whole steps 0, 1 and 2 are the stored values for Low, Medium and High.
    QualitySetting& Build() {
        Engine::BuildScope scope;
        GameObject& root = GameObject::Create("Quality");
        slider = &GameObject::Create("Slider", &root.transform()).AddComponent<Slider>();
        slider->SetMaxValue(2);
        slider->SetWholeNumbers(true);
        light = &GameObject::Create("Light", &root.transform()).AddComponent<Light2D>();
        background =
            &GameObject::Create("Background", &root.transform()).AddComponent<SpriteRenderer>();
        volume = &GameObject::Create("Volume", &root.transform()).AddComponent<Volume>();
        volume->profile = VolumeProfile::CreateDefault();
        auto& q = root.AddComponent<QualitySetting>();
        q.qualitySlider = slider;
        q.sceneLights = {light};
        q.Background = background;
        q.litBG = std::make_shared<Material>(ShaderKind::Background, "lit");
        q.UnlitBG = std::make_shared<Material>(ShaderKind::Background, "unlit");
        q.postProcessingVolume = volume;
        return q;
    }
    bool BloomOn() const { return volume->profile->Get<Bloom>()->active; }

    Slider* slider = nullptr;
    Light2D* light = nullptr;
    SpriteRenderer* background = nullptr;
    Volume* volume = nullptr;
};

TEST_F(QualityTest, FirstLaunchDetectsAndStoresThenTheSliderChangesIt) {
    QualitySetting& q = Build();
    Frames(1);
    EXPECT_EQ(q.GetCurrentQuality(), QualityLevel::High);
    EXPECT_EQ(PlayerPrefs::GetInt("GraphicsSettings", -1), 2);
    EXPECT_FLOAT_EQ(slider->value(), 2.0f);
    EXPECT_TRUE(BloomOn());
    EXPECT_EQ(QualitySource::Level(), QualityLevel::High);

    // Clearing the log ties the next message to the slider. No frame is stepped after SetValue, so
    // the level must be stored and applied within the call.
    log.Clear();
    slider->SetValue(1);
    EXPECT_EQ(PlayerPrefs::GetInt("GraphicsSettings", -1), 1);
    EXPECT_TRUE(log.Contains("Applied Medium Quality Settings"));
    EXPECT_TRUE(light->enabled());
    EXPECT_EQ(background->sharedMaterial()->name(), "lit");
    EXPECT_FALSE(BloomOn());

    slider->SetValue(0);
    EXPECT_FALSE(light->enabled());
    EXPECT_EQ(background->sharedMaterial()->name(), "unlit");
    // Low switches bloom off in the profile but leaves the volume itself enabled.
    EXPECT_TRUE(volume->enabled());
}

TEST_F(QualityTest, ALaterLaunchUsesTheStoredLevelWhateverTheHardware) {
    // Stored before Build(), and against facts that would give High. A stored 0 must count as a
    // choice, not as a missing value.
    PlayerPrefs::SetInt("GraphicsSettings", 0);
    QualitySetting& q = Build();
    Frames(1);
    EXPECT_EQ(q.GetCurrentQuality(), QualityLevel::Low);
    EXPECT_TRUE(log.Contains("Applied Low Quality Settings"));
    EXPECT_FALSE(light->enabled());
}

TEST_F(QualityTest, TheCheckerLeavesBloomAloneAtHigh) {
    Volume* v = nullptr;
    QualityChecker* checker = nullptr;
    {
        Engine::BuildScope scope;
        v = &GameObject::Create("Volume").AddComponent<Volume>();
        v->profile = VolumeProfile::CreateDefault();
        // Bloom starts off so that a checker turning it on would show. At High it logs and stores
        // the level but does not touch bloom.
        v->profile->Get<Bloom>()->active = false;
        checker = &GameObject::Create("Checker").AddComponent<QualityChecker>();
        checker->postProcessingVolume = v;
    }
    Frames(1);
    EXPECT_EQ(checker->GetCurrentQuality(), QualityLevel::High);
    EXPECT_FALSE(v->profile->Get<Bloom>()->active);
    EXPECT_EQ(PlayerPrefs::GetInt("GraphicsSettings", -1), 2);
    EXPECT_TRUE(log.Contains("Applied High Quality Settings"));
}

}  // namespace
}  // namespace kolvant
