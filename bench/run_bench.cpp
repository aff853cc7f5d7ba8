// One headless frame of a run in play: the brick climbing through the rows with the whole run
// core (physics, triggers, rows recycled and laid out, slide-ins, movers, the camera rig).
#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/prefs/prefs_store.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/play_area.h"
#include "run/run_links.h"

namespace {

// A shield that is always up, so the brick breaks through whatever it meets and the run goes
// on for as long as the benchmark needs.
struct EndlessShield : kolvant::Behaviour, kolvant::ShieldState {
    bool IsShieldActive() const override { return true; }
    void ResetSlowMo(kolvant::GameState) override {}
    void ResetShield() override {}
    void SetSlowMoProperties(kolvant::GameMode) override {}
};

void BM_RunFrame(benchmark::State& state) {
    using namespace kolvant;
    EngineOptions options;
    options.seeded = true;
    options.seed = 7;
    options.wallClockStart = 1'700'000'000.0;
    auto engine = std::make_unique<Engine>(options);
    PrefsStore::InstallInMemory(*engine);
    PlayArea area = BuildPlayArea();
    {
        Engine::BuildScope scope;
        area.brick->shield = &GameObject::Create("Shield").AddComponent<EndlessShield>();
    }
    area.gameplay->SetGameplayMode(static_cast<int>(state.range(0)));
    constexpr float kFrame = 0.01f;
    constexpr int kTapEvery = 35;  // a steady climb
    const float left = 0.0f, right = static_cast<float>(Screen::width() - 1);
    // Warm up: the pools, the first recycled rows and the tween and routine lists.
    int frame = 0;
    for (; frame < 1000; ++frame) {
        if (frame % kTapEvery == 0) area.brick->HandleInput({(frame / kTapEvery) % 2 ? left : right, 10});
        engine->Step(kFrame);
    }
    uint64_t allocs = 0;
    int measured = 0;
    for (auto _ : state) {
        if (frame % kTapEvery == 0) area.brick->HandleInput({(frame / kTapEvery) % 2 ? left : right, 10});
        const uint64_t before = bench::allocations.load(std::memory_order_relaxed);
        engine->Step(kFrame);
        allocs += bench::allocations.load(std::memory_order_relaxed) - before;
        ++frame;
        ++measured;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(std::max(measured, 1)));
    state.counters["score"] = area.brick->CurrentScore;
    state.counters["in_play"] = area.brick->CheckIfGameOver() ? 0 : 1;
    engine.reset();
}
BENCHMARK(BM_RunFrame)->Arg(0)->Arg(1)->ArgName("mode");

}  // namespace
