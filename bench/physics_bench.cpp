// The physics step: Box2D alone with the bodies of a run in play, and a small scene of rows
// through the engine's physics layer (transform sync, trigger overlap pass, callbacks).
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <memory>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody_2d.h"
#include "game_in_play.h"
#include "physics_trace.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kTimedStepsBare = 10000;
constexpr int kRows = 4;
constexpr float kRowSpacing = 10.0f;

// Where each row's pieces sit: two side pieces, the score trigger in the gap and two orbs.
struct PieceLayout {
    float x, dy, w, h;
};
constexpr PieceLayout kPieces[] = {
    {-14.0f, 0.0f, 20.0f, 1.0f}, {14.0f, 0.0f, 20.0f, 1.0f}, {0.0f, 0.0f, 8.0f, 0.5f},
    {-2.0f, -4.0f, 0.8f, 0.8f},  {2.0f, -11.0f, 0.8f, 0.8f},
};

// Box2D alone with exactly the run's bodies, per step of the same play as BM_GameStep: the
// world of that session (the bot's taps played back into the whole game) recorded step by step
// after the same warm-up (rows recycled, pieces moved and reshaped, the brick's jumps) and
// replayed into a bare world. Only b2World::Step is timed: putting each step's bodies where the
// run left them happens between the timed steps, as the game does it outside Box2D.
void BM_PhysicsStepBare(benchmark::State& state) {
    using namespace kolvant::bench;
    constexpr int kRecordedSteps = 10000;
    constexpr int64_t kWarmUpFrames = 2000;          // as BM_GameStep
    static std::unique_ptr<PhysicsTrace> traces[2];  // recorded once per mode
    const int mode = static_cast<int>(state.range(0));
    std::unique_ptr<PhysicsTrace>& trace = traces[mode];
    if (!trace) {
        GameInPlay game(mode, &BotScript(mode, 40000), PhysicsTrace::InstallRecorder);
        const int64_t start = game.frame() + kWarmUpFrames;
        while (game.frame() < start) game.Frame();
        trace = std::make_unique<PhysicsTrace>(PhysicsTrace::Record(
            game.engine(), [&] { game.Frame(); }, kRecordedSteps));
    }
    PhysicsReplay replay(*trace);
    for (int i = 0; i < kRecordedSteps; ++i) replay.Step();  // the replay's own first pass
    for (auto _ : state) {
        replay.Prepare();
        const auto t0 = std::chrono::steady_clock::now();
        replay.StepWorld();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["bodies"] = replay.bodyCount();
}
BENCHMARK(BM_PhysicsStepBare)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("mode")
    ->UseManualTime()
    ->Iterations(kTimedStepsBare)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepEngine(benchmark::State& state) {
    using namespace kolvant;
    EngineOptions options;
    options.seeded = true;
    auto engine = std::make_unique<Engine>(options);
    auto box = [](const char* name, Vector2 pos, Vector2 size, bool trigger,
                  Transform* parent) -> GameObject& {
        GameObject& o = GameObject::Create(name, parent);
        o.transform().SetPosition({pos.x, pos.y, 0});
        auto& c = o.AddComponent<BoxCollider2D>();
        c.SetSize(size);
        c.SetIsTrigger(trigger);
        return o;
    };
    GameObject& brick = box("Brick", {0, -2.4f}, {0.9f, 0.9f}, false, nullptr);
    auto& brickBody = brick.AddComponent<Rigidbody2D>();
    brickBody.SetGravityScale(5);
    brickBody.SetFreezeRotation(true);
    GameObject& camera = GameObject::Create("Camera");
    box("Left", {-6, 0}, {1, 24}, false, &camera.transform());
    box("Right", {6, 0}, {1, 24}, false, &camera.transform());
    box("Bottom", {0, -13}, {16, 1}, true, &camera.transform());
    std::vector<GameObject*> carriers;
    for (int r = 0; r < kRows; ++r) {
        GameObject& carrier = GameObject::Create("GapPlatform");
        carrier.transform().SetPosition({0, 8 + r * kRowSpacing, 0});
        carriers.push_back(&carrier);
        for (const PieceLayout& p : kPieces) {
            GameObject& piece = box("Piece", {p.x, 8 + r * kRowSpacing + p.dy}, {p.w, p.h}, true,
                                    &carrier.transform());
            auto& rb = piece.AddComponent<Rigidbody2D>();
            rb.SetBodyType(RigidbodyType2D::Kinematic);
        }
    }
    PhysicsWorld& world = PhysicsWorld::Get();

    int step = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        if (step % 25 == 0) {
            brickBody.SetVelocity({0, 0});
            brickBody.AddForce({step % 50 ? 3.5f : -3.5f, 19.4f}, ForceMode2D::Impulse);
        }
        const float dx = (step / 50) % 2 ? -0.02f : 0.02f;
        for (GameObject* c : carriers) c->transform().Translate({dx, 0, 0});
        const uint64_t before = bench::allocations.load(std::memory_order_relaxed);
        world.FixedStep(kStep);
        allocs += bench::allocations.load(std::memory_order_relaxed) - before;
        ++step;
    }
    state.counters["bodies"] = world.bodyCount();
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(std::max(step, 1)));
    engine.reset();
}
BENCHMARK(BM_PhysicsStepEngine);

}  // namespace
