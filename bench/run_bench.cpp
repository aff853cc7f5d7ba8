// One headless frame of the run core alone: the brick climbing through the rows (physics,
// triggers, rows recycled and laid out, slide-ins, movers, the camera rig). It leaves out what
// BM_GameStep holds: the screens and their layout, the feedback, audio and services; a
// stand-in shield that never drops keeps the brick alive, and a frame holds half a physics
// step on average (the step is 0.02 s, a frame 0.01 s).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/physics/physics_world.h"
#include "run/brick_controller.h"
#include "run_in_play.h"

namespace {

void BM_RunFrame(benchmark::State& state) {
    kolvant::bench::RunInPlay run(static_cast<int>(state.range(0)));
    uint64_t allocs = 0;
    int measured = 0;
    for (auto _ : state) {
        const uint64_t before = kolvant::bench::allocations.load(std::memory_order_relaxed);
        run.Frame();
        allocs += kolvant::bench::allocations.load(std::memory_order_relaxed) - before;
        ++measured;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocs) / static_cast<double>(std::max(measured, 1)));
    state.counters["bodies"] = kolvant::PhysicsWorld::Get().bodyCount();
    state.counters["score"] = run.area().brick->CurrentScore;
    state.counters["in_play"] = run.area().brick->CheckIfGameOver() ? 0 : 1;
}
BENCHMARK(BM_RunFrame)->Arg(0)->Arg(1)->ArgName("mode");

}  // namespace
