// The game as a player runs it, headless: the whole game scene in play (the run, every screen
// and its layout, the feedback, the audio system on its silent back end, the embedded services),
// a seeded session whose taps were recorded from the bot and are played back, so the bot's
// look-ahead is not in the frame. What is left out: drawing (the render benchmarks), the bot
// (BM_BotDecide), the start-up scene and the first seconds of the menu (played before timing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/time.h"
#include "engine/render/render_context.h"
#include "game_in_play.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"

namespace {

using kolvant::bench::GameInPlay;

constexpr int64_t kWarmUpFrames = 2000;  // after the game scene opened: pools and lists grown
constexpr int64_t kTimedSteps = 10000;   // 200 s of play
constexpr int64_t kScriptFrames = 40000;

// One iteration is one fixed physics step of play: the two frames that hold it at the game's
// 100 frames a second (the step is 0.02 s).
void BM_GameStep(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const auto& script = kolvant::bench::BotScript(mode, kScriptFrames);
    GameInPlay game(mode, &script);
    const int64_t start = game.frame() + kWarmUpFrames;
    while (game.frame() < start) game.Frame();
    int64_t frames = 0, playing = 0;
    const uint64_t before = kolvant::bench::allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        game.Frame();
        game.Frame();
        frames += 2;
        playing += game.inPlay() ? 2 : 0;
    }
    const uint64_t allocs = kolvant::bench::allocations.load(std::memory_order_relaxed) - before;
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    state.counters["in_play"] = static_cast<double>(playing) / n;  // share of frames in a run
    if (const auto* brick = game.brick()) state.counters["score"] = brick->CurrentScore;
}
BENCHMARK(BM_GameStep)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("mode")
    ->Iterations(kTimedSteps)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// A rendered frame of the same play: the game's frame, then the world, the post effects and
// the screens drawn (software GL here, so the GPU's work is CPU time as well). One iteration
// is one frame; the counters are those of the last frame drawn. Leaves out presenting to a
// window (the frame is drawn into a hidden one).
void BM_GameFrameRendered(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    kolvant::ContextOptions o;
    o.visible = false;
    auto context = kolvant::RenderContext::Create(o);
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto& script = kolvant::bench::BotScript(mode, kScriptFrames);
    GameInPlay game(mode, &script);
    kolvant::WorldRenderer& renderer = context->renderer();
    const int64_t start = game.frame() + kWarmUpFrames;
    while (game.frame() < start) game.Frame();
    for (int i = 0; i < 100; ++i) {  // the renderer's lists and textures grown
        game.Frame();
        renderer.Render(o.width, o.height, false);
    }
    renderer.Finish();
    int64_t frames = 0;
    int maxDrawCalls = 0;
    uint64_t renderAllocs = 0;
    const uint64_t before = kolvant::bench::allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        game.Frame();
        const uint64_t drawStart = kolvant::bench::allocations.load(std::memory_order_relaxed);
        renderer.Render(o.width, o.height, false);
        renderAllocs += kolvant::bench::allocations.load(std::memory_order_relaxed) - drawStart;
        renderer.Finish();
        maxDrawCalls = std::max(maxDrawCalls, renderer.stats().drawCalls);
        ++frames;
    }
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["allocs_per_frame"] =
        static_cast<double>(kolvant::bench::allocations.load(std::memory_order_relaxed) - before) /
        n;
    state.counters["render_allocs_per_frame"] = static_cast<double>(renderAllocs) / n;
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["max_draw_calls"] = maxDrawCalls;
    state.counters["shader_switches"] = renderer.stats().shaderSwitches;
    state.counters["post_passes"] = renderer.stats().postPasses;
}
BENCHMARK(BM_GameFrameRendered)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("mode")
    ->Iterations(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bot's look-ahead alone: one decision, taken from where the bot stands in a run it plays,
// `range(1)` minutes into its session (the bot plays the game to get there, untimed; what a
// decision costs must not grow with the session). Leaves out the game's frame around it.
void BM_BotDecide(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int64_t minutes = state.range(1);
    GameInPlay game(mode, nullptr);
    const int64_t start = game.frame() + minutes * 60 * 100;
    while (game.frame() < start || !game.inPlay()) game.Frame();
    kolvant::AutoplayBot* bot = game.bot();
    int64_t decisions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.Frame();  // the bot decides in its frame too; timed below on its own
        while (!game.inPlay()) game.Frame();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bot->Decide());
        ++decisions;
    }
    state.counters["decisions"] = static_cast<double>(decisions);
}
BENCHMARK(BM_BotDecide)
    ->Args({0, 1})
    ->Args({0, 20})
    ->Args({1, 1})
    ->Args({1, 20})
    ->ArgNames({"mode", "minute"})
    ->Iterations(3000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A headless session with the bot, as `--headless --autoplay` plays it: the whole game and the
// bot's look-ahead. One iteration is one minute of play (6000 frames of 0.01 s), the first one
// after `range(1)` minutes of the same session played untimed. The counter `x_real_time` is
// the minute's 60 s over the median time of the five minutes timed, in the thread's CPU time
// (the machine may be shared; a wall clock would count the others' work). Leaves out start-up
// and drawing.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_BotSession(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int64_t minutes = state.range(1);
    constexpr int64_t kMinute = 60 * 100;
    GameInPlay game(mode, nullptr);
    const int64_t start = game.frame() + minutes * kMinute;
    while (game.frame() < start) game.Frame();
    std::vector<double> seconds;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int64_t i = 0; i < kMinute; ++i) game.Frame();
        seconds.push_back(ThreadSeconds() - t0);
        state.SetIterationTime(seconds.back());
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["x_real_time"] = 60.0 / std::max(seconds[seconds.size() / 2], 1e-9);
}
BENCHMARK(BM_BotSession)
    ->Args({0, 1})
    ->Args({0, 100})
    ->Args({1, 1})
    ->Args({1, 100})
    ->ArgNames({"mode", "minute"})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
