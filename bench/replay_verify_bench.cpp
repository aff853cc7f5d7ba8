// The server's check of a best: one whole run's record decoded and replayed headless by
// VerifyRun, from a fresh engine and the start-up scene through the menu to the record's last
// frame (the game scene with its screens, feedback and silent audio; services offline). The
// run is the bot's, with revives enough for at least ten minutes of play (the brick in flight:
// the revive offers' waits are not counted); `play_minutes` says how long it really is.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/audio/audio_system.h"
#include "engine/input/screen.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/run_tape.h"
#include "run/static_strings.h"
#include "scenes/scenes.h"
#include "server/run_verifier.h"
#include "services/services.h"

namespace {

using namespace kolvant;

constexpr double kPlaySeconds = 600.0;

struct LongRecord {
    RunRecord record;
    double playSeconds = 0;
};

// One run of the bot with `lives` revives; the record carries the revive count, so its replay
// revives as often.
LongRecord PlayOneRun(int lives) {
    const int saved = StaticStrings::lifeInterval;
    StaticStrings::lifeInterval = lives;
    EngineOptions options;
    options.seeded = true;
    options.seed = 4;
    options.wallClockStart = 1'767'225'604.0;
    Engine engine(options);
    engine.targetFrameRate = 100;
    PrefsStore::InstallInMemory(engine);
    AudioSystem::Install(engine, AudioBackendKind::Silent);
    ServiceOptions so;
    so.settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    so.settings.passwordHashCost = "minimum";
    ServiceHub::Install(engine, so);
    Camera::SetScreenSize(540, 1170);
    Screen::SetSize(540, 1170);
    SceneOptions scenes;
    scenes.autoplay = true;
    RegisterScenes(engine.scenes(), scenes);
    engine.scenes().LoadSceneNow(kStartupSceneIndex);
    PhysicsWorld::Get();
    RunTape& tape = RunTape::Install();
    LongRecord out;
    bool begun = false;
    for (int i = 0; i < 2'000'000 && tape.recordedRuns() == 0; ++i) {
        // The remote configuration sets the revives at start-up: ours hold until the run begins,
        // which reads them.
        if (!begun) StaticStrings::lifeInterval = lives;
        engine.Step(0.01f);
        const Gameplay* g = Gameplay::Instance();
        const BrickController* brick = g ? g->controller.get() : nullptr;
        if (!brick) continue;
        begun = begun || brick->_gameState != GameState::Idle;
        if (brick->_gameState == GameState::GameStart || brick->_gameState == GameState::GameResume)
            out.playSeconds += engine.clock().unscaledDeltaTime;
    }
    StaticStrings::lifeInterval = saved;
    out.record = tape.lastRecord();
    return out;
}

const LongRecord& TenMinuteRun() {
    static const LongRecord run = [] {
        LongRecord r;
        // The fewest revives that make ten minutes: a record no longer than it must be.
        for (int lives = 8; lives <= 400; lives += 2) {
            r = PlayOneRun(lives);
            if (r.playSeconds >= kPlaySeconds) break;
        }
        if (r.playSeconds < kPlaySeconds)
            std::fprintf(stderr, "The bot's longest run has only %.0f s of play\n", r.playSeconds);
        return r;
    }();
    return run;
}

void BM_VerifyRun(benchmark::State& state) {
    const LongRecord& run = TenMinuteRun();
    const std::string bytes = EncodeRunRecord(run.record);
    int status = 0;
    for (auto _ : state) {
        const server::RunVerdict v = server::VerifyRun(bytes, run.record.score);
        status = v.status;
        benchmark::DoNotOptimize(status);
    }
    const double minutes = run.playSeconds / 60.0;
    state.counters["status"] = status;
    state.counters["play_minutes"] = minutes;
    state.counters["record_minutes"] = run.record.Seconds() / 60.0;
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
    state.counters["revives"] = run.record.revives;
    state.counters["bytes_per_minute"] = static_cast<double>(bytes.size()) / minutes;
}
// One check per repetition; the medians are the figures.
BENCHMARK(BM_VerifyRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
