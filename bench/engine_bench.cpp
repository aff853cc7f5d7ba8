// One engine frame with 1,000 updating behaviours, 100 running tweens and 100 waiting routines.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/tween/tween.h"

namespace kolvant {
namespace {

struct Spinner : Behaviour {
    float angle = 0;
    void Update() override { angle += Time::deltaTime(); }
};

struct Waiter : Behaviour {
    Routine Wait() {
        // The wait spans about 100 million frames of 0.01 s, so the routine stays suspended
        // through the whole benchmark.
        for (;;) co_await WaitForSeconds(1e6f);
    }
    Routine Tick() {
        for (;;) co_await NextFrame();
    }
};

void BM_EngineFrame(benchmark::State& state) {
    EngineOptions options;
    options.seeded = true;
    Engine engine(options);
    for (int i = 0; i < 1000; ++i) GameObject::Create("spinner").AddComponent<Spinner>();
    for (int i = 0; i < 100; ++i) {
        GameObject& o = GameObject::Create("tweened");
        // Endless loops keep the tween running; a single pass of 1 s would end after 100 frames of
        // 0.01 s.
        DOLocalMoveX(o.transform(), 10, 1).SetLoops(-1, LoopType::Yoyo);
        auto& w = o.AddComponent<Waiter>();
        // Odd i gets the long wait and even i a resume in each frame, 50 routines of each.
        w.StartCoroutine(i % 2 ? w.Wait() : w.Tick());
    }
    for (int i = 0; i < 10; ++i) engine.Step(0.01f);  // reach the steady state

    uint64_t frames = 0;
    // Read after the warm-up, so allocations made by the setup stay out of the per-frame figure.
    uint64_t before = bench::allocations.load();
    for (auto _ : state) {
        engine.Step(0.01f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kolvant
