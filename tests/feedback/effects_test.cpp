/*
 * Runs the run's visual effects in a headless engine and checks what they leave on cameras,
 * materials, sprites and particle systems. Each test builds its own small scene, calls the effect,
 * steps frames, and then reads the public state. Components that need references get them inside a
 * build scope, so the wiring is complete before they start up. Waits are given in real seconds,
 * which lets tests that lower the time scale tell real-time effects from game-time ones. The time
 * scale and the comfort options outlive a single call, so both are put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/time.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/sprite_renderer.h"
#include "feedback/camera_move.h"
#include "feedback/camera_noise.h"
#include "feedback/camera_shake.h"
#include "feedback/coins.h"
#include "feedback/color_border.h"
#include "feedback/comfort_options.h"
#include "feedback/feedback_materials.h"
#include "feedback/fireworks.h"
#include "feedback/kolvanter.h"
#include "feedback/parallax_controller.h"
#include "feedback/particle_controller.h"
#include "feedback/visual_feedback.h"
#include "feedback_fixture.h"
#include "run/camera_rig.h"
#include "run/platform.h"

namespace kolvant {
namespace {

class EffectsTest : public testing::FeedbackTest {
protected:
    // The shake and fireworks tests end with the time scale at 0.4 and 0.5. It goes back to 1
    // here, before the base fixture takes the engine down.
    void TearDown() override {
        Time::SetTimeScale(1);
        FeedbackTest::TearDown();
    }
    Camera& MainCamera() {
        GameObject& object = GameObject::Create("Main Camera");
        object.SetTag("MainCamera");
        object.transform().SetPosition({0, 0, -10});
        return object.AddComponent<Camera>();
    }
    // The scope stays open until the volume is assigned, because the component picks its overrides
    // out of that volume's profile when it starts up. By the time a caller has the reference, the
    // override pointers are set, or null where the profile has no such override.
    VisualFeedback& Look(std::shared_ptr<VolumeProfile> profile) {
        Engine::BuildScope scope;
        GameObject& object = GameObject::Create("PostProcess");
        Volume& volume = object.AddComponent<Volume>();
        volume.profile = std::move(profile);
        VisualFeedback& look = object.AddComponent<VisualFeedback>();
        look.postProcessingVolume = &volume;
        return look;
    }
    // The order is vignette, chromatic aberration, saturation, lens distortion, and the expected
    // arrays in the tests must match it. All four pointers are dereferenced, so this only suits a
    // profile that holds every one of the overrides.
    static std::array<float, 4> Values(const VisualFeedback& look) {
        return {look.vignette->intensity, look.chromatic->intensity, look.colorAdjust->saturation,
                look.lensDistortion->intensity};
    }
};

TEST_F(EffectsTest, SlowMotionLookComesInAndGoesBackWithTheMusic) {
    VisualFeedback& look = Look(VolumeProfile::CreateDefault());
    manager->currentPitch = 1.1f;  // the run's pitch from the multiplier

    look.PlayEnterSlowMoEffect(0.1f, nullptr);
    // The wait outlasts the 0.1 s transition, so the values read next are the end values and not a
    // point on the way.
    Real(0.15f);
    const std::array<float, 4> on{0.4f, 0.5f, -30.0f, -0.2f};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(Values(look)[i], on[i], 1e-5f) << i;
    EXPECT_NEAR(music->pitch, manager->lowestPitch, 1e-5f);

    int completed = 0;
    look.PlayExitSlowMoEffect(0.5f, [&] { ++completed; });
    Real(0.6f);
    for (float v : Values(look)) EXPECT_FLOAT_EQ(v, 0.0f);
    // Leaving slow motion returns the music to the manager's current pitch, 1.1 here. A return to
    // plain 1 would lose the speed-up the run had already earned.
    EXPECT_NEAR(music->pitch, 1.1f, 1e-5f);
    EXPECT_EQ(completed, 1);
}

TEST_F(EffectsTest, ExitCarriesOnFromWhereTheLookStands) {
    VisualFeedback& look = Look(VolumeProfile::CreateDefault());
    look.PlayEnterSlowMoEffect(0.5f, nullptr);
    // Only 0.1 s of a 0.5 s transition has passed, so the vignette must lie strictly between rest
    // (0) and the full look (0.4).
    Real(0.1f);
    const float partial = look.vignette->intensity;
    EXPECT_GT(partial, 0.0f);
    EXPECT_LT(partial, 0.4f);
    look.PlayExitSlowMoEffect(0.5f, nullptr);
    Frames(1);
    EXPECT_LT(look.vignette->intensity, partial);  // no jump to the enter's end values
    EXPECT_GT(look.vignette->intensity, 0.0f);

    // The 0.5 s exit is still under way here. A zero duration has to replace it and reach rest
    // within one frame.
    look.PlayExitSlowMoEffect(0, nullptr);  // the shield's reset
    Frames(1);
    for (float v : Values(look)) EXPECT_FLOAT_EQ(v, 0.0f);
}

// The scene's look at rest (the menu's vignette) is where every exit returns, the shield
// reset's immediate one included.
TEST_F(EffectsTest, ExitReturnsToTheScenesOwnLook) {
    auto profile = VolumeProfile::CreateDefault();
    profile->Get<Vignette>()->intensity = 0.25f;
    profile->Get<ChromaticAberration>()->intensity = 0.1f;
    profile->Get<ColorAdjustments>()->saturation = 10.0f;
    profile->Get<LensDistortion>()->intensity = 0.05f;
    VisualFeedback& look = Look(profile);
    const std::array<float, 4> rest{0.25f, 0.1f, 10.0f, 0.05f};

    // The second round enters again after a completed exit, so the rest values must survive a
    // whole cycle. It also covers the zero duration, which has no transition to wait for.
    for (float exit : {0.5f, 0.0f}) {
        look.PlayEnterSlowMoEffect(0.1f, nullptr);
        Real(0.15f);
        EXPECT_NEAR(look.vignette->intensity, 0.4f, 1e-5f);
        look.PlayExitSlowMoEffect(exit, nullptr);
        Real(exit + 0.1f);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(Values(look)[i], rest[i], 1e-5f) << exit << " " << i;
    }
}

TEST_F(EffectsTest, MissingOverridesAreLeftOut) {
    // With a vignette alone in the profile, the other pointers stay null and entering has to skip
    // them while still driving the vignette to 0.4. Values() can't be used in this test.
    auto profile = std::make_shared<VolumeProfile>();
    profile->Add<Vignette>();
    VisualFeedback& look = Look(profile);
    EXPECT_EQ(look.chromatic, nullptr);
    look.PlayEnterSlowMoEffect(0.1f, nullptr);
    Real(0.2f);
    EXPECT_FLOAT_EQ(look.vignette->intensity, 0.4f);
}

TEST_F(EffectsTest, ShakeDecaysSmoothlyAndEndsAfterItsRealTime) {
    Camera& camera = MainCamera();
    GameObject& target = GameObject::Create("Brick");
    CameraNoise* noise = nullptr;
    CameraShake* shake = nullptr;
    FollowCamera* rig = nullptr;
    {
        Engine::BuildScope scope;
        GameObject& rigObject = GameObject::Create("VirtualCamera");
        rigObject.transform().SetPosition({0, 0, -10});
        rigObject.AddComponent<CameraFraming>();
        rig = &rigObject.AddComponent<FollowCamera>();
        rig->Follow = &target.transform();
        rig->outputCamera = &camera;
        noise = &rigObject.AddComponent<CameraNoise>();
        shake = &rigObject.AddComponent<CameraShake>();
    }
    Frames(1);
    Time::SetTimeScale(0.4f);  // slow motion does not stretch the shake
    // The duration counts real seconds. Measured in game time at scale 0.4, 0.3 s would take 0.75
    // s, and the timer would still be running at the zero checks below.
    shake->ShakeCamera(7, 5, 0.3f, 5);
    float lastGain = noise->amplitudeGain;
    Vector3 lastOffset = rig->noiseOffset;
    float largest = 0, biggestStep = 0;
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        EXPECT_LT(noise->amplitudeGain, lastGain);
        lastGain = noise->amplitudeGain;
        largest = std::max(largest, glm::length(rig->noiseOffset));
        // The first step is left out because lastOffset still holds the value from before the
        // shake, and the jump from rest to the first noise sample says nothing about smoothness.
        if (i > 0) biggestStep = std::max(biggestStep, glm::length(rig->noiseOffset - lastOffset));
        lastOffset = rig->noiseOffset;
    }
    EXPECT_GT(largest, 0.05f);
    // Smooth noise moves a little each frame. Independent random offsets would often jump by more
    // than half of the largest offset.
    EXPECT_LT(biggestStep, largest * 0.5f);
    Frames(2);
    EXPECT_EQ(shake->shakeTimer, 0);
    EXPECT_EQ(noise->amplitudeGain, 0);
    EXPECT_EQ(noise->frequencyGain, 0);
    // The output camera gets one more frame after the gains reach zero, then must sit exactly on
    // the rig with no offset left over.
    Frames(1);
    EXPECT_EQ(camera.transform().position(), rig->transform().position());
}

TEST_F(EffectsTest, ParallaxScrollsOnlyWhileTheCameraClimbs) {
    Camera& camera = MainCamera();
    GameObject& backdrop = GameObject::Create("Background");
    SpriteRenderer& sprite = backdrop.AddComponent<SpriteRenderer>();
    sprite.SetSharedMaterial(Material::Default(ShaderKind::Background));
    ParallaxController& parallax = backdrop.AddComponent<ParallaxController>();
    Frames(1);
    ASSERT_TRUE(parallax.mat);
    EXPECT_NE(parallax.mat, Material::Default(ShaderKind::Background));  // its own copy
    // The horizontal offset is set off zero on purpose: the first climb must write both components
    // and bring x back to 0.
    parallax.mat->SetMainTextureOffset({0.3f, 0});

    struct Step {
        float cameraY;
        Vector2 offset;
    } steps[] = {{2, {0, -0.1f}}, {2, {0, -0.1f}}, {1, {0, -0.1f}}, {3, {0, -0.2f}}};
    // The climbs from 0 to 2 and from 1 to 3 each take 0.1 off the vertical offset. Standing still
    // at 2 and dropping to 1 leave it at -0.1.
    for (const Step& s : steps) {
        camera.transform().SetPosition({0, s.cameraY, -10});
        Frames(1);
        EXPECT_NEAR(parallax.mat->mainTextureOffset().x, s.offset.x, 1e-6f);
        EXPECT_NEAR(parallax.mat->mainTextureOffset().y, s.offset.y, 1e-6f) << s.cameraY;
    }
}

// The number of calls before a jump varies from logo to logo, so one logo can't show the range.
// Thirty fresh ones are tried, and the counts seen must be exactly 4, 5 and 6. If the three were
// equally likely, a run would miss one of them about twice in 100,000.
TEST_F(EffectsTest, LogoJumpsOnTheFourthToSixthCall) {
    std::set<int> seen;
    for (int logo = 0; logo < 30; ++logo) {
        GameObject* object = nullptr;
        Animator* animatorPtr = nullptr;
        Kolvanter* kolvanterPtr = nullptr;
        {
            Engine::BuildScope scope;
            object = &GameObject::Create("Logo");
            animatorPtr = &object->AddComponent<Animator>();
            animatorPtr->AddState({"Idle", 1, true, {}, {}});
            animatorPtr->AddState({"Jump", 1, false, {}, {}});
            animatorPtr->AddTrigger("Jump", "Jump");
            kolvanterPtr = &object->AddComponent<Kolvanter>();
            kolvanterPtr->animator = animatorPtr;
        }
        Animator& animator = *animatorPtr;
        Kolvanter& kolvanter = *kolvanterPtr;
        int calls = 0;
        // The cap of 10 ends the loop if the jump never comes, and the range check below then
        // fails instead of the test hanging.
        while (animator.currentState() != "Jump" && calls < 10) {
            kolvanter.SwitchPosition();
            // Advancing by zero lets the animator act on the trigger without any time passing, so
            // the state can be read straight after each call.
            animator.Advance(0);
            ++calls;
        }
        EXPECT_GE(calls, 4);
        EXPECT_LE(calls, 6);
        seen.insert(calls);
        Object::Destroy(*object);
    }
    EXPECT_EQ(seen, (std::set<int>{4, 5, 6}));
}

TEST_F(EffectsTest, LogoWithoutAnimatorReportsBothErrors) {
    GameObject& object = GameObject::Create("Logo");
    // There is no build scope here, so the component starts up inside AddComponent and its first
    // error is already logged on the next line.
    Kolvanter& kolvanter = object.AddComponent<Kolvanter>();
    EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{"Animator is not assigned!"});
    kolvanter.SwitchPosition();
    EXPECT_TRUE(log.Contains("Animator is missing! Cannot switch position."));
    kolvanter.SetLogoVisible(false);
    EXPECT_FALSE(object.activeSelf());
}

TEST_F(EffectsTest, FireworksSitOutsideTheEdgesAndFireAfterTheirDelay) {
    Camera& camera = MainCamera();
    Fireworks* fireworks = nullptr;
    std::vector<ParticleSystem*> systems;
    {
        Engine::BuildScope scope;
        GameObject& object = GameObject::Create("Fireworks");
        for (const char* name : {"Left", "Plain", "Right"}) {
            GameObject& child = GameObject::Create(name, &object.transform());
            // This child has no particle system. It must be passed over when the systems are
            // collected, which is why two are expected from three children.
            if (std::string(name) == "Plain") continue;
            ParticleSystem& ps = child.AddComponent<ParticleSystem>();
            ps.main.playOnAwake = false;
            systems.push_back(&ps);
        }
        fireworks = &object.AddComponent<Fireworks>();
    }
    ASSERT_EQ(fireworks->fireworksPS.size(), 2u);
    // The position depends on the camera's aspect: at an aspect of 0.5 the systems would sit at x
    // = -6.375 and 6.375.
    const float edge = 12 * camera.aspect() + 0.375f;
    EXPECT_FLOAT_EQ(systems[0]->transform().position().x, -edge);
    EXPECT_FLOAT_EQ(systems[1]->transform().position().x, edge);

    Time::SetTimeScale(0.5f);  // the delay is game time
    fireworks->PlayFireworks(0.3f);
    // At half speed the 0.3 s delay lasts 0.6 real seconds, so nothing plays at 0.55 and both
    // systems play by 0.65.
    Real(0.55f);
    EXPECT_FALSE(systems[0]->isPlaying());
    Real(0.1f);
    EXPECT_TRUE(systems[0]->isPlaying());
    EXPECT_TRUE(systems[1]->isPlaying());
    EXPECT_FLOAT_EQ(systems[0]->main.startColor.a, 1.0f);

    // Calm effects fire them at half their brightness, and the next plain show at full again.
    Comfort().calmEffects = true;
    fireworks->PlayFireworks(0);
    Real(0.05f);
    // The options are shared state and are reset before the colour is read. The dimmed alpha is
    // still there, so it was fixed when the show fired.
    Comfort() = {};
    EXPECT_FLOAT_EQ(systems[0]->main.startColor.a, kCalmEffectShare);
    fireworks->PlayFireworks(0);
    Real(0.05f);
    EXPECT_FLOAT_EQ(systems[1]->main.startColor.a, 1.0f);
}

TEST_F(EffectsTest, FireworksWithoutCameraPlayNothing) {
    ParticleSystem* ps = nullptr;
    Fireworks* fireworks = nullptr;
    {
        Engine::BuildScope scope;
        GameObject& object = GameObject::Create("Fireworks");
        ps = &GameObject::Create("Left", &object.transform()).AddComponent<ParticleSystem>();
        ps->main.playOnAwake = false;
        fireworks = &object.AddComponent<Fireworks>();
    }
    // Without a main camera there are no edges to place anything at, so the list stays empty and a
    // later PlayFireworks has nothing to start.
    EXPECT_TRUE(fireworks->fireworksPS.empty());
    fireworks->PlayFireworks(0);
    Frames(2);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(EffectsTest, CoinsRemoveThemselvesAfterFiveGameSeconds) {
    GameObject& object = GameObject::Create("Coins");
    object.SetActive(false);
    object.AddComponent<Coins>();
    // The object destroys itself, so the plain reference can't be used to ask whether it still
    // exists. The Ref turns false once it is gone.
    Ref<GameObject> coins(object);
    // Time spent inactive must not count. The five seconds start at activation, so the coins are
    // still there after 4.9 s and gone after 5.1 s.
    Real(1.0f);
    object.SetActive(true);
    Real(4.9f);
    EXPECT_TRUE(coins);
    Real(0.2f);
    EXPECT_FALSE(coins);
}

TEST_F(EffectsTest, DustPuffsUntilTheSlideInIsNearlyOver) {
    Platform* piecePtr = nullptr;
    ParticleSystem* dustPtr = nullptr;
    ParticleController* controllerPtr = nullptr;
    {
        Engine::BuildScope scope;
        GameObject& object = GameObject::Create("Piece");
        piecePtr = &object.AddComponent<Platform>();
        dustPtr = &GameObject::Create("Dust", &object.transform()).AddComponent<ParticleSystem>();
        dustPtr->main.playOnAwake = false;
        controllerPtr = &object.AddComponent<ParticleController>();
        controllerPtr->particles = dustPtr;
        controllerPtr->dustFormationPeriod = 0.1f;
    }
    Platform& piece = *piecePtr;
    ParticleSystem& dust = *dustPtr;
    ParticleController& controller = *controllerPtr;
    // The platform was never assigned by the test; the controller finds it on its own object.
    EXPECT_EQ(controller.parentPlatform.get(), &piece);

    Real(0.05f);
    EXPECT_FALSE(dust.isPlaying());
    Real(0.07f);
    EXPECT_TRUE(dust.isPlaying());
    // The puff came at 0.1 s of the 0.12 s elapsed. The counter must have started over, or it
    // would read about 0.12.
    EXPECT_LT(controller.counter, 0.05f);

    dust.Stop(true);
    piece.stopParticles = true;
    // Half a second spans five dust periods, so a controller that ignored the platform's flag
    // would have started the dust again.
    Real(0.5f);
    EXPECT_FALSE(dust.isPlaying());
}

TEST_F(EffectsTest, BorderTakesItsColourWithAFadingGradient) {
    GameObject& object = GameObject::Create("Border");
    SpriteRenderer& sprite = object.AddComponent<SpriteRenderer>();
    sprite.SetSharedMaterial(Material::Default(BorderShader()));
    GameObject& particles = GameObject::Create("Particles", &object.transform());
    ParticleSystem& ps = particles.AddComponent<ParticleSystem>();
    particles.SetActive(false);
    ColorBorder& border = object.AddComponent<ColorBorder>();
    EXPECT_EQ(border.particleSystem.get(), &ps);

    const Color orange(0.96f, 0.65f, 0.14f);
    border.SetChildColor(orange);
    EXPECT_NE(sprite.color, orange);  // stored for the next enable only
    // Switching the object off and on runs the enable step, which is what applies the stored
    // colour to the sprite, its shader properties and the particles, and wakes the inactive
    // particle child.
    object.SetActive(false);
    object.SetActive(true);
    EXPECT_EQ(sprite.color, orange);
    EXPECT_EQ(sprite.GetColor(Shader::PropertyToID("_GlowColor")), orange);
    EXPECT_EQ(sprite.GetColor(Shader::PropertyToID("_GradTopLeftCol")), orange);
    EXPECT_EQ(sprite.GetColor(Shader::PropertyToID("_GradBotLeftCol")), orange.WithAlpha(0));
    EXPECT_TRUE(particles.activeSelf());
    EXPECT_EQ(ps.main.startColor, orange);
}

TEST_F(EffectsTest, DriftClimbsLinearlyAndPauses) {
    GameObject& object = GameObject::Create("Backdrop");
    // The object stays inactive while speed and start are set, since enabling it is what moves it
    // to the start position.
    object.SetActive(false);
    CameraMove& move = object.AddComponent<CameraMove>();
    move.moveSpeed = 4;
    move.startPosition = {1, 0};
    object.SetActive(true);
    EXPECT_EQ(object.transform().position(), Vector3(1, 0, 0));
    Real(1.0f);
    EXPECT_NEAR(object.transform().position().y, 90, 0.5f);
    move.UpdateCameraMove(false);
    Real(1.0f);
    EXPECT_NEAR(object.transform().position().y, 90, 0.5f);
    move.UpdateCameraMove(true);
    // Climbing resumes at about 90 units a second. Without the return to the bottom, 3.5 s more
    // would end near 405, so a height below 90 shows that it wrapped.
    Real(3.5f);  // past the top: back at the bottom and climbing again
    EXPECT_LT(object.transform().position().y, 90);
}

}  // namespace
}  // namespace kolvant
