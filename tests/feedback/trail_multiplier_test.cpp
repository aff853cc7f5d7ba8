/*
 * Checks how a score multiplier is turned into trail length, trail colour, sparkles, music pitch
 * and a pulsing two-layer label. SetUp builds a scene with a maximum trail time of 0.3 and a step
 * of 0.02; the tests call UpdateTrailLength, ResetTrail and UpdateMaskFill and read the parts
 * back. For a multiplier of 1 the trail and mask are expected to change within the call, while the
 * pitch and the label are read after frames have run.
 */
#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"
#include "engine/ui/rect_transform.h"
#include "feedback/feedback_materials.h"
#include "feedback/trail_multiplier.h"
#include "feedback_fixture.h"

namespace kolvant {
namespace {

class TrailMultiplierTest : public testing::FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        Build(0.3f, 0.02f);
    }
    // May run again within a test: it creates another set of objects and points the fixture's
    // fields at the newest one.
    void Build(float maxTime, float factor) {
        Engine::BuildScope scope;
        GameObject& brick = GameObject::Create("Brick");
        trail = &brick.AddComponent<TrailRenderer>();
        auto material = Material::Default(FlameTrailShader())->Clone();
        material->SetFloat("_OverlayBlend", 0.7f);
        trail->SetSharedMaterial(material);
        sparkles =
            &GameObject::Create("Sparkles", &brick.transform()).AddComponent<ParticleSystem>();

        GameObject& label = GameObject::Create("Label");
        RectTransform::Ensure(label);
        GameObject& bottomObject = GameObject::Create("Bottom", &label.transform());
        RectTransform::Ensure(bottomObject);
        bottom = &bottomObject.AddComponent<Text>();
        GameObject& maskObject = GameObject::Create("Mask", &label.transform());
        mask = &RectTransform::Ensure(maskObject);
        mask->Stretch();
        // The top copy hangs under the mask and the bottom copy beside it, so draining the mask
        // acts on the top copy alone.
        GameObject& topObject = GameObject::Create("Top", &maskObject.transform());
        RectTransform::Ensure(topObject);
        top = &topObject.AddComponent<Text>();

        display = &brick.AddComponent<TrailMultiplier>();
        display->maxTrailTime = maxTime;
        display->trailIncreaseFactor = factor;
        display->trail = trail;
        display->sparklePS = sparkles;
        display->flameGradient.keys = {{0, Color(1, 1, 0)}, {1, Color(1, 0, 0)}};
        display->scaler = RectTransform::Of(label);
        display->bottomCount = bottom;
        display->TopCount = top;
        display->Mask = mask;
        // With a height of 100 the mask offsets in the tests read as percentages.
        display->_maskHeight = 100;
        display->topColor = Color(1, 0.6f, 0);
    }
    float Luminosity() const {
        return trail->GetFloat(Shader::PropertyToID("_ColorRampLuminosity"));
    }
    float Scale() const { return display->scaler->transform().localScale().x; }

    TrailRenderer* trail = nullptr;
    ParticleSystem* sparkles = nullptr;
    Text* bottom = nullptr;
    Text* top = nullptr;
    RectTransform* mask = nullptr;
    TrailMultiplier* display = nullptr;
};

// The expected values are 50 minus the rounded maxTime / factor: 0.3 / 0.02 = 15 gives 35. Halves
// go to the even neighbour, so 2.5 becomes 2 (48) and 3.5 and 4.5 both become 4 (46); rounding
// halves up would give 47 for the first.
TEST_F(TrailMultiplierTest, SaturationPointRoundsHalvesToEvenInSinglePrecision) {
    EXPECT_EQ(display->maxTrailEffect, 35);
    EXPECT_FLOAT_EQ(trail->GetFloat(Shader::PropertyToID("_OverlayBlend")), 0.7f);
    struct Case {
        float maxTime, factor;
        int expected;
    } cases[] = {{0.05f, 0.02f, 48}, {0.35f, 0.1f, 46}, {0.45f, 0.1f, 46}, {0.15f, 0.1f, 48}};
    for (const Case& c : cases) {
        Build(c.maxTime, c.factor);
        EXPECT_EQ(display->maxTrailEffect, c.expected) << c.maxTime << " / " << c.factor;
    }
}

// Lifetime is 0.02 a step up to 0.3, so it stops growing at 15, while progress is multiplier / 35
// and stops at 35. For 10 that means 0.2 s, a luminosity of 10/35 - 1 = -0.714 and a pitch of 1 +
// 0.286 * 0.2 = 1.057.
TEST_F(TrailMultiplierTest, TrailColourSparklesAndPitchFollowTheMultiplier) {
    struct Case {
        int multiplier;
        float lifetime, progress;
    } cases[] = {{2, 0.04f, 2 / 35.0f},
                 {10, 0.2f, 10 / 35.0f},
                 {15, 0.3f, 15 / 35.0f},
                 {35, 0.3f, 1},
                 {50, 0.3f, 1}};
    for (const Case& c : cases) {
        display->UpdateTrailLength(c.multiplier, nullptr);
        Frames(3);
        EXPECT_NEAR(trail->time, c.lifetime, 1e-6f) << c.multiplier;
        EXPECT_TRUE(trail->emitting);
        EXPECT_NEAR(Luminosity(), c.progress - 1, 1e-6f);
        EXPECT_FLOAT_EQ(sparkles->emission.rateOverTime,
                        static_cast<float>(std::min(c.multiplier, 35)));
        EXPECT_EQ(sparkles->main.startColor, display->flameGradient.Evaluate(c.progress));
        EXPECT_TRUE(sparkles->isPlaying());
        EXPECT_NEAR(music->pitch, 1 + c.progress * 0.2f, 1e-4f) << c.multiplier;
        EXPECT_FLOAT_EQ(mask->offsetMax().y, 0);  // full
        EXPECT_EQ(top->color, display->topColor);
        display->ResetTrail();  // the highest pitch would otherwise hold
        Frames(3);
    }
}

TEST_F(TrailMultiplierTest, LabelChangesAtThePeakAndTheCallbackWaitsForThePulse) {
    int completions = 0;
    display->UpdateTrailLength(3, [&](bool done) { completions += done; });
    // The label changes between 0.14 s and 0.17 s: here it is already enlarged but still has its
    // old text, and after the next wait it has the new one.
    Real(0.14f);
    EXPECT_GT(Scale(), 1.1f);
    EXPECT_EQ(bottom->text, "");
    Real(0.03f);
    EXPECT_EQ(bottom->text, "x3");
    EXPECT_EQ(top->text, "x3");
    EXPECT_EQ(completions, 0);
    Real(0.15f);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);

    // Back to 1: the trail goes at once, the label still pulses to "x1".
    display->UpdateTrailLength(1, nullptr);
    EXPECT_FLOAT_EQ(trail->time, 0);
    EXPECT_FALSE(trail->emitting);
    EXPECT_EQ(trail->positionCount(), 0);
    EXPECT_FLOAT_EQ(sparkles->emission.rateOverTime, 0);
    EXPECT_EQ(top->color, Color::White());
    EXPECT_FLOAT_EQ(mask->offsetMax().y, -100);
    // No frame runs between the call and the checks above, so those must hold at once; the pitch
    // gets two frames.
    Frames(2);
    EXPECT_FLOAT_EQ(music->pitch, 1.0f);
    Real(0.3f);
    EXPECT_EQ(bottom->text, "x1");
}

// The argument is the used share of the decay time, clamped to 0..1 and multiplied by the mask
// height: 0.5 gives -50, 1.5 is held at -100 and -0.3 at 0.
TEST_F(TrailMultiplierTest, DecayDrainsTheMaskFromTheTop) {
    for (auto [time, offset] :
         {std::pair{0.0f, 0.0f}, {0.5f, -50.0f}, {1.0f, -100.0f}, {1.5f, -100.0f}, {-0.3f, 0.0f}}) {
        display->UpdateMaskFill(time);
        EXPECT_FLOAT_EQ(mask->offsetMax().y, offset) << time;
        EXPECT_FLOAT_EQ(mask->offsetMax().x, 0);
    }
}

}  // namespace
}  // namespace kolvant
