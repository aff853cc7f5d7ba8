// The server's check of a best: one whole run's record decoded and replayed headless by
// VerifyRun, from a fresh engine and the start-up scene through the menu to the record's last
// frame (the game scene with its screens, feedback and silent audio; services offline). The
// run is the bot's, with revives enough for several minutes of play; the counter
// `seconds_per_10_min_of_play` scales the time of one check to a 10-minute run.
#include <benchmark/benchmark.h>

#include "engine/audio/audio_system.h"
#include "engine/input/screen.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "run/run_tape.h"
#include "run/static_strings.h"
#include "scenes/scenes.h"
#include "server/run_verifier.h"
#include "services/services.h"

namespace {

using namespace kolvant;

const RunRecord& LongRun() {
    static const RunRecord record = [] {
        const int lives = StaticStrings::lifeInterval;
        StaticStrings::lifeInterval = 8;  // the record carries it: its replay revives as often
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
        for (int i = 0; i < 200000 && tape.recordedRuns() == 0; ++i) engine.Step(0.01f);
        StaticStrings::lifeInterval = lives;
        return tape.lastRecord();
    }();
    return record;
}

void BM_VerifyRun(benchmark::State& state) {
    const RunRecord& run = LongRun();
    const std::string bytes = EncodeRunRecord(run);
    int status = 0;
    for (auto _ : state) {
        const server::RunVerdict v = server::VerifyRun(bytes, run.score);
        status = v.status;
        benchmark::DoNotOptimize(status);
    }
    const double minutes = run.Seconds() / 60.0;
    state.counters["status"] = status;
    state.counters["play_minutes"] = minutes;
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
    state.counters["bytes_per_minute"] = static_cast<double>(bytes.size()) / minutes;
    // Seconds of one check, scaled to ten minutes of play.
    state.counters["seconds_per_10_min_of_play"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * minutes / 10.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VerifyRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
