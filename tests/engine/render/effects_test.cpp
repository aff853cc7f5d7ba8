// Particles, trails and the animator in a headless engine.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

using EffectsTest = testing::EngineTest;

// Effects are stepped through simulated time, either by Frames, where one frame is 0.01 s, or by
// calling Simulate directly, and then their counts, positions and colours are compared with
// worked-out values. Fields that matter when a component wakes are set inside a BuildScope, which
// has to end before the first frame. Counts that depend on time allow one either way for rounding
// at a frame's edge.
TEST_F(EffectsTest, ParticlesEmitAtTheirRateAndBursts) {
    auto& o = GameObject::Create("dust");
    auto& ps = o.AddComponent<ParticleSystem>();
    // Ten seconds outlasts the whole test, so the count equals the number emitted.
    ps.main.startLifetime = 10;
    ps.emission.rateOverTime = 50;
    ps.emission.bursts.push_back({0.5f, 30});
    Frames(40);  // 0.4 s
    EXPECT_NEAR(ps.particleCount(), 20, 1);
    Frames(20);
    // 0.6 s at 50 a second gives 30, and the burst at 0.5 s adds its 30.
    EXPECT_NEAR(ps.particleCount(), 30 + 30, 1);
    ps.Stop();
    // Another 0.1 s of emission would have added five, more than the tolerance allows.
    Frames(10);
    EXPECT_NEAR(ps.particleCount(), 60, 1);  // stopping ends emission, not the particles
    EXPECT_TRUE(ps.isPlaying());
    // With true the living particles go too, and only then does the system stop counting as
    // playing.
    ps.Stop(true);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(EffectsTest, ParticlesDieAfterTheirLifetime) {
    // Declared outside the block because the system is configured within the scope but used after
    // it.
    ParticleSystem* built;
    {
        Engine::BuildScope scope;  // fields set before the system wakes, as scene builders do
        auto& o = GameObject::Create("puff");
        built = &o.AddComponent<ParticleSystem>();
        built->main.playOnAwake = false;
        built->main.startLifetime = 0.3f;
        built->main.startColor = Color(1, 0, 0);
        built->emission.rateOverTime = 0;
    }
    ParticleSystem& ps = *built;
    Frames(1);
    EXPECT_FALSE(ps.isPlaying());
    ps.Play();
    // The rate is zero, so these five are the only particles and share one birth time.
    ps.Emit(5);
    EXPECT_EQ(ps.looks().front().color, Color(1, 0, 0));
    // 0.25 s is short of the 0.3 s lifetime; the ten frames after it bring the age to 0.35 s.
    Frames(25);
    EXPECT_EQ(ps.particleCount(), 5);
    Frames(10);
    EXPECT_EQ(ps.particleCount(), 0);
}

// Particles that outlive their lifetime leave; the rest keep their order, their own motion and
// their own look.
TEST_F(EffectsTest, SurvivorsKeepTheirOrderAndMotionAsOthersDie) {
    auto& o = GameObject::Create("spray");
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.main.playOnAwake = false;
    // Lifetimes are spread from 0.05 to 1 s and the run lasts 25 steps of 0.02 s, or 0.5 s, so
    // deaths fall among particles that live on.
    ps.main.startLifetime = {0.05f, 1.0f};
    ps.main.startSize = {0.1f, 0.5f};
    ps.main.gravityModifier = 0.5f;
    ps.emission.rateOverTime = 0;
    ps.SetRandomSeed(7);
    ps.Emit(40);
    // Copies, not references: Simulate changes the system's own lists, and these have to keep the
    // state at birth.
    const std::vector<ParticleSystem::Particle> born = ps.particles();
    const std::vector<ParticleSystem::Look> bornLooks = ps.looks();
    constexpr float kDt = 0.02f;
    for (int step = 1; step <= 25; ++step) {
        ps.Simulate(kDt);
        const float age = kDt * static_cast<float>(step);
        std::vector<size_t> expected;
        // The small margin leaves out particles whose end falls on this step, where rounding could
        // decide either way.
        for (size_t i = 0; i < born.size(); ++i)
            if (born[i].lifetime > age + 1e-4f) expected.push_back(i);
        const auto& now = ps.particles();
        ASSERT_EQ(ps.looks().size(), now.size());
        // Only particles within a hair of their end may differ by the rounding of their age.
        ASSERT_NEAR(static_cast<double>(now.size()), static_cast<double>(expected.size()), 1.0);
        // The index k only moves forward through the births. A survivor out of order would find no
        // match ahead of it and run k off the end.
        size_t k = 0;
        for (size_t j = 0; j < now.size(); ++j) {
            const auto& p = now[j];
            while (k < expected.size() && born[expected[k]].lifetime != p.lifetime) ++k;
            ASSERT_LT(k, expected.size()) << "step " << step;
            const auto& b = born[expected[k]];
            // Half of 9.81 for the gravity modifier, times the age: after 0.5 s the speed
            // downwards has grown by about 2.45.
            const float fall = 9.81f * 0.5f * age;
            EXPECT_NEAR(p.velocity.y, b.velocity.y - fall, 1e-3f);
            EXPECT_NEAR(p.position.x, b.position.x + b.velocity.x * age, 1e-3f);
            EXPECT_EQ(ps.looks()[j].size, bornLooks[expected[k]].size) << "step " << step;
            // Steps past the matched birth so that two survivors cannot claim the same one.
            ++k;
        }
    }
    // Some must have died and some lived, or the loop would have proved little about survivors.
    EXPECT_LT(ps.particleCount(), 40);
    EXPECT_GT(ps.particleCount(), 0);
}

// A system that is on has room for all it may hold: filling it to the cap moves nothing.
TEST_F(EffectsTest, AnEnabledSystemFillsToItsCapWithoutGrowing) {
    ParticleSystem* built = nullptr;
    {
        Engine::BuildScope scope;
        built = &GameObject::Create("burst").AddComponent<ParticleSystem>();
        // The cap is set before the scope ends, so it is known when the system is enabled and
        // makes its room.
        built->main.maxParticles = 300;
        built->emission.rateOverTime = 0;
    }
    ParticleSystem& ps = *built;
    Frames(1);
    ps.Emit(1);
    // The addresses are taken with one particle alive. If either list grew on the way to 300, its
    // data would move and the comparison would fail.
    const auto* motion = ps.particles().data();
    const auto* looks = ps.looks().data();
    ps.Emit(1000);
    EXPECT_EQ(ps.particleCount(), 300);
    EXPECT_EQ(ps.particles().data(), motion);
    EXPECT_EQ(ps.looks().data(), looks);
}

// The particles of a system built in the same place come out the same whatever else the scene
// holds; namesakes side by side still differ.
TEST_F(EffectsTest, ParticlesDependOnTheirPlaceNotOnOtherObjects) {
    // Builds the same pair of Sparks, with or without other objects before, after and beside their
    // parent. The pair share a name and a parent, so only their order among siblings tells them
    // apart.
    auto build = [](bool withOthers) {
        Engine::BuildScope scope;
        if (withOthers) GameObject::Create("Banner");
        GameObject& effects = GameObject::Create("Effects");
        if (withOthers) {
            GameObject::Create("Effects");  // a namesake after ours leaves ours alone
            GameObject::Create("Glow", &effects.transform());
        }
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 2; ++i) {
            auto& ps =
                GameObject::Create("Sparks", &effects.transform()).AddComponent<ParticleSystem>();
            ps.main.startLifetime = 10;
            // A wide angle and a radius scatter the particles, so a different random sequence
            // shows in their positions.
            ps.shape.angle = 180;
            ps.shape.radius = 1;
            ps.emission.rateOverTime = 0;
            ps.emission.bursts = {{0, 8}};
            systems.push_back(&ps);
        }
        return std::make_pair(&effects, systems);
    };
    auto positions = [](const ParticleSystem& ps) {
        std::vector<Vector3> out;
        for (const auto& p : ps.particles()) out.push_back(p.position);
        return out;
    };

    auto [alone, aloneSystems] = build(false);
    Frames(5);
    // Taken as copies, because the first scene is destroyed before the second is compared with it.
    const auto first = positions(*aloneSystems[0]);
    const auto second = positions(*aloneSystems[1]);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_NE(first, second);
    // The first scene has to be gone before the second is built, or the new Effects would follow
    // an older namesake and no longer stand in the same place.
    Object::Destroy(*alone);
    Frames(1);

    auto [crowded, crowdedSystems] = build(true);
    // The same five frames as before, since positions are compared exactly and change with time.
    Frames(5);
    EXPECT_EQ(positions(*crowdedSystems[0]), first);
    EXPECT_EQ(positions(*crowdedSystems[1]), second);
}

TEST_F(EffectsTest, TrailKeepsOnlyItsTimeAndClears) {
    auto& o = GameObject::Create("brick");
    auto& trail = o.AddComponent<TrailRenderer>();
    trail.time = 0.2f;
    for (int i = 0; i < 50; ++i) {
        o.transform().SetPosition({0, i * 0.1f, 0});
        Frames(1);
    }
    // 0.2 s covers 20 frames, plus the newest point.
    EXPECT_NEAR(trail.positionCount(), 21, 1);
    trail.emitting = false;
    // 0.3 s is longer than the trail's time, so the last point has aged out as well.
    Frames(30);
    EXPECT_EQ(trail.positionCount(), 0);
    trail.emitting = true;
    Frames(3);
    trail.Clear();
    EXPECT_EQ(trail.positionCount(), 0);
}

TEST_F(EffectsTest, TriggerPlaysItsStateThenReturnsToTheDefault) {
    auto& logo = GameObject::Create("logo");
    auto& animator = logo.AddComponent<Animator>();
    // Idle loops and has no curves. It is added first, and the animator is expected to come back
    // to it.
    animator.AddState({"Idle", 1, true, {}, {}});
    int events = 0;
    // Half a second, played once: the height goes from 0 to 2 at 0.25 s and back to 0, with an
    // event at 0.4 s.
    AnimationClip jump{"Jump",
                       0.5f,
                       false,
                       {{"", AnimatedProperty::PositionY, {{0, 0}, {0.25f, 2}, {0.5f, 0}}}},
                       {{0.4f, [&] { ++events; }}}};
    animator.AddState(jump);
    animator.AddTrigger("Jump", "Jump");
    Frames(2);
    animator.SetTrigger("Jump");
    Frames(26);  // 0.26 s into the jump
    EXPECT_EQ(animator.currentState(), "Jump");
    EXPECT_NEAR(logo.transform().localPosition().y, 2, 0.05f);
    // 0.56 s after the trigger the clip is over, and its event has been passed exactly once.
    Frames(30);
    EXPECT_EQ(animator.currentState(), "Idle");
    EXPECT_NEAR(logo.transform().localPosition().y, 0, 1e-4f);
    EXPECT_EQ(events, 1);
    animator.SetTrigger("Nope");
    // The second call with the same unknown name must not add a second warning.
    animator.SetTrigger("Nope");
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
}

}  // namespace
}  // namespace kolvant

#include "engine/render/render_tweens.h"

namespace kolvant {
namespace {

TEST_F(EffectsTest, ColourAndFadeTweensDriveSpritesAndTexts) {
    auto& o = GameObject::Create("piece");
    auto& sprite = o.AddComponent<SpriteRenderer>();
    auto& text = o.AddComponent<Text>();
    text.color = Color(1, 0, 0);
    DOFade(sprite, 0, 0.5f);
    DOColor(text, Color(0, 0, 1, 0.5f), 0.5f);
    // 0.6 s outlasts both half-second tweens, so the end values can be compared exactly.
    Frames(60);
    EXPECT_FLOAT_EQ(sprite.color.a, 0);
    EXPECT_FLOAT_EQ(sprite.color.r, 1);  // fading leaves the colour
    EXPECT_EQ(text.color, Color(0, 0, 1, 0.5f));

    const int fade = Shader::PropertyToID("_FadeAmount");
    DOFloat(sprite, fade, 1, 0.2f);
    Frames(30);
    // The tween writes to the sprite's own property block, so other sprites that share the
    // material do not fade with it.
    MaterialPropertyBlock block;
    sprite.GetPropertyBlock(block);
    EXPECT_FLOAT_EQ(block.GetFloat(fade), 1);
    EXPECT_EQ(sprite.sharedMaterial()->GetFloat(fade), 0);  // the material is untouched
}

}  // namespace
}  // namespace kolvant
