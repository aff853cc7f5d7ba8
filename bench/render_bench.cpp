// Cost of drawing a frame: a run-like scene of sprites, texts, particles and every post effect.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "run/piece_material.h"

namespace kolvant {
namespace {

// The context and the Render call share this size.
constexpr int kWidth = 1080;
constexpr int kHeight = 2340;

// Returns null if the context could not be made. The static keeps that result too, so later calls
// do not try again and callers must check.
RenderContext* Context() {
    // One hidden context for the whole program; made on first use.
    static std::unique_ptr<RenderContext> context = [] {
        ContextOptions o;
        o.visible = false;
        o.width = kWidth;
        o.height = kHeight;
        return RenderContext::Create(o);
    }();
    return context.get();
}

// Fills the current engine with a fixed scene, so runs differ only in the counts passed in; the
// engine must exist first.
void BuildScene(int sprites, int texts) {
    Engine::BuildScope scope;
    auto& cam = GameObject::Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>().orthographicSize = 12;
    // One material serves all the sprites; glow and colour go into a property block on each, so no
    // sprite needs a material of its own.
    auto piece = Material::Default(PieceShader());
    for (int i = 0; i < sprites; ++i) {
        auto& o = GameObject::Create("piece");
        // Ten to a row, rows 1.1 apart: sprite 57 is in column 7 of row 5, at x 2 and y -5.5. With
        // 200 sprites the top row is at y 9.9, with 800 at 75.9.
        o.transform().SetPosition(
            {-5.0f + static_cast<float>(i % 10), -11.0f + static_cast<float>(i / 10) * 1.1f, 0});
        o.transform().SetLocalScale({0.9f, 0.5f, 1});
        auto& s = o.AddComponent<SpriteRenderer>();
        s.sprite = Sprite::Shape(SpriteShape::RoundedSquare);
        s.SetSharedMaterial(piece);
        MaterialPropertyBlock b;
        b.SetFloat(Shader::PropertyToID("_Glow"), 1);
        b.SetColor(Shader::PropertyToID("_Color"), Color(0.3f, 0.7f, 0.9f));
        s.SetPropertyBlock(b);
    }
    for (int i = 0; i < texts; ++i) {
        auto& o = GameObject::Create("text");
        o.transform().SetPosition({0, -10.0f + static_cast<float>(i), 0});
        auto& t = o.AddComponent<Text>();
        t.text = "Score <color=#F5A623>x12</color>";
        t.fontSize = 60;
    }
    // Four emitters in a line, at x -3, -1, 1 and 3.
    for (int i = 0; i < 4; ++i) {
        auto& o = GameObject::Create("dust");
        o.transform().SetPosition({-3.0f + 2.0f * static_cast<float>(i), 0, 0});
        auto& p = o.AddComponent<ParticleSystem>();
        p.emission.rateOverTime = 100;
    }
    auto& v = GameObject::Create("volume").AddComponent<Volume>();
    v.profile = VolumeProfile::CreateDefault();
    // The results of Get are used unchecked, so the default profile has to contain these four
    // effects.
    v.profile->Get<Vignette>()->intensity = 0.4f;
    v.profile->Get<ChromaticAberration>()->intensity = 0.5f;
    v.profile->Get<ColorAdjustments>()->saturation = -30;
    v.profile->Get<LensDistortion>()->intensity = -0.2f;
}

// Wall time per frame includes the GPU (software GL here, so it is CPU work as well);
// cpu_submit_ms is only the engine's side: sorting, batching and issuing the draws.
void BM_RenderFrame(benchmark::State& state) {
    RenderContext* ctx = Context();
    if (!ctx) {
        // The benchmark must return after this without entering its timing loop.
        state.SkipWithError("no GL context");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    // Each run gets a new engine and scene, while the context is shared by all of them.
    Engine engine;
    BuildScene(sprites, 20);
    // One second of simulated time, spent before the timing loop starts.
    engine.StepFrames(100, 0.01f);  // particles fill up
    WorldRenderer& r = ctx->renderer();
    double submit = 0;
    for (auto _ : state) {
        // The engine's step counts towards the frame's wall time but not towards submit.
        engine.Step(0.01f);
        const auto t0 = std::chrono::steady_clock::now();
        r.Render(kWidth, kHeight, false);
        submit += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count();
        // Called after the submit interval has closed, so its wait is part of the wall time alone.
        r.Finish();
    }
    state.counters["draw_calls"] = r.stats().drawCalls;
    state.counters["shader_switches"] = r.stats().shaderSwitches;
    state.counters["texture_switches"] = r.stats().textureSwitches;
    state.counters["quads"] = r.stats().quads;
    // A mean in milliseconds: 120 ms summed over 60 frames gives 2.
    state.counters["cpu_submit_ms"] = submit / static_cast<double>(state.iterations());
}
// The argument is the sprite count. Real time is used because CPU time would miss any waiting on
// the GPU.
BENCHMARK(BM_RenderFrame)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Measures layout alone, with no engine, scene or context made here.
void BM_TextLayout(benchmark::State& state) {
    TextStyle style;
    style.fontSize = 44;
    for (auto _ : state) {
        auto l = LayoutText("Best <color=#56B4E9>128</color>\nCoins 500", style, {600, 0});
        // Keeps the compiler from dropping a layout whose result is otherwise unused.
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_TextLayout);

}  // namespace
}  // namespace kolvant
