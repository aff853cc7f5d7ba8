#include "server/run_verifier.h"

#include <algorithm>
#include <mutex>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/input/screen.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "run/record_bounds.h"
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

// The physics steps a player's run can take in its frames: slow motion shortens the fixed step
// with the time scale, so a run steps about once per default fixed step of real time, and a
// frame never simulates more than the engine's cap. Twice that, so no honest run comes near.
double StepBudget(const RunRecord& record) {
    const Clock defaults;
    double seconds = 0;
    for (const RunFrame& f : record.frames) seconds += std::min(f.dt, defaults.maximumDeltaTime);
    return 2 * seconds / defaults.fixedDeltaTime + 2 * RunRecord::kCheckpointInterval;
}

}  // namespace

RunVerdict VerifyRun(std::string_view bytes, int64_t claimedScore, const std::string& version) {
    RunVerdict v;
    RunRecord record;
    std::string error;
    if (bytes.size() > kMaxOutsideRecordBytes)
        return {413, "The record is larger than a run's record can be"};
    if (!DecodeRunRecord(bytes, record, error, kMaxOutsideRecordFrames))
        return {400, "Not a run record: " + error};
    if (record.version != version)
        return {409, "The record was made by version " + record.version +
                         "; this server checks runs of version " + version};
    if (record.score != claimedScore)
        return {422, "The record ends on " + std::to_string(record.score) + ", not on " +
                         std::to_string(claimedScore)};
    // Each replayed step costs the server time: a record is checked only for what a run can
    // hold, and its replay stops where the record says the run ended.
    if (!RecordIsPlayable(record)) return {400, "The record holds values no run can have"};
    if (static_cast<double>(record.steps) > StepBudget(record))
        return {422, "The record claims more physics steps than its frames can hold"};
    const uint64_t lastStep = record.steps + RunRecord::kCheckpointInterval;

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
    bool overran = false;
    for (size_t i = 0; i < frames + kLeadInFrames && !tape.replayFinished(); ++i) {
        engine.Step(tape.NextDelta(0.01f));
        if (tape.replayOutcome().steps > lastStep) {
            overran = true;
            break;
        }
    }

    const RunTape::Outcome& o = tape.replayOutcome();
    v.score = o.score;
    v.steps = o.steps;
    if (overran) return {422, "The replay runs past the record's ending", o.score, o.steps};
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
