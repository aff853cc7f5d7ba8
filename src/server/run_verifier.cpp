#include "server/run_verifier.h"

#include <mutex>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/input/screen.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "run/run_record.h"
#include "run/run_tape.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace kolvant::server {

namespace {

std::mutex& OneAtATime() {
    static std::mutex m;
    return m;
}

// The frames the start-up scene and the menu take before a replay's run can begin.
constexpr size_t kLeadInFrames = 3000;

}  // namespace

RunVerdict VerifyRun(std::string_view bytes, int64_t claimedScore, const std::string& version) {
    RunVerdict v;
    RunRecord record;
    std::string error;
    if (!DecodeRunRecord(bytes, record, error)) return {400, "Not a run record: " + error};
    if (record.version != version)
        return {409, "The record was made by version " + record.version +
                         "; this server checks runs of version " + version};
    if (record.score != claimedScore)
        return {422, "The record ends on " + std::to_string(record.score) + ", not on " +
                         std::to_string(claimedScore)};

    std::lock_guard<std::mutex> lock(OneAtATime());
    EngineOptions options;
    options.seeded = true;
    options.headless = true;
    options.version = version;
    Engine engine(options);
    engine.targetFrameRate = 100;
    PrefsStore::InstallInMemory(engine);
    AudioSystem::Install(engine, AudioBackendKind::Silent);
    ServiceOptions services;
    services.offline = true;
    services.settings.passwordHashCost = "minimum";
    ServiceHub::Install(engine, services);
    Camera::SetScreenSize(record.screenWidth, record.screenHeight);
    Screen::SetSize(record.screenWidth, record.screenHeight);
    RegisterScenes(engine.scenes());
    engine.scenes().LoadSceneNow(kStartupSceneIndex);
    PhysicsWorld::Get();
    RunTape& tape = RunTape::Install();
    const size_t frames = record.frames.size();
    tape.Play(std::move(record));
    for (size_t i = 0; i < frames + kLeadInFrames && !tape.replayFinished(); ++i)
        engine.Step(tape.NextDelta(0.01f));

    const RunTape::Outcome& o = tape.replayOutcome();
    v.score = o.score;
    v.steps = o.steps;
    if (!tape.replayFinished()) return {422, "The replay's run never began", 0, 0};
    if (o.divergedAt >= 0) {
        v.status = 422;
        v.message = "The replay leaves the record at physics step " + std::to_string(o.divergedAt);
    } else if (!tape.Reproduces()) {
        v.status = 422;
        v.message = "The replay ends on " + std::to_string(o.score) + ", not where the record does";
    } else {
        v.status = 200;
        v.message = "Verified";
    }
    return v;
}

}  // namespace kolvant::server
