/*
 * Records a run as it is played and plays a record back through the same game code. While
 * recording, the Note calls stamp each outside event with the physics step it came at, and
 * FixedStep hashes the state; EndRun closes the record and hands it to Keep. In a replay,
 * BeginFrame, FixedStep and EndFrame hand those events back at the same points and compare hashes
 * at the checkpoints. Both directions share the step counters and the hash list, so only one can
 * run at a time. The code relies on BeginFrame coming first in a frame, then its fixed steps, then
 * EndFrame.
 */
#include "run/run_tape.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/file_write.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/input/screen.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/movement.h"
#include "run/platform_manager.h"
#include "run/run_watch.h"
#include "run/static_strings.h"

namespace kolvant {

namespace {

// Folds values in byte by byte, xor then multiply, so their order counts as much as the values. It
// reads raw memory: 0.0 and -0.0 hash differently, and integers are widened to eight bytes first.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void F(float f) { Bytes(&f, sizeof f); }
    void I(int64_t i) { Bytes(&i, sizeof i); }
};

// Every value a run's course may read that the player's settings or the remote configuration
// can change; a replay plays with the ones its run was played with.
struct FloatTuning {
    // The name is the key in the record's header. A renamed entry no longer matches records
    // already saved, and ApplyTuning passes over their value.
    const char* name;
    float* value;
};
struct IntTuning {
    const char* name;
    int* value;
};

// The pointers reach into live objects, so the list is built anew for each use and not kept.
// Without a Gameplay only the static values are listed, and the brick's need its controller too.
std::vector<FloatTuning> FloatTunings(Gameplay* g) {
    std::vector<FloatTuning> t = {
        {"superBrickJump", &StaticStrings::superBrickJump},
        {"DefaultHorizontalJump", &StaticStrings::DefaultHorizontalJump},
        {"minSlowTime", &StaticStrings::minSlowTime},
        {"minSlowTimeStart", &StaticStrings::minSlowTimeStart},
        {"maxSlowTime", &StaticStrings::maxSlowTime},
        {"slowedTimeScale", &StaticStrings::slowedTimeScale},
        {"shieldSlowDown", &StaticStrings::shieldSlowDown},
        {"shieldSlowMoProbability", &StaticStrings::shieldSlowMoProbability},
        {"maxShieldBuildUp", &StaticStrings::maxShieldBuildUp},
        {"shieldBuildUpValue", &StaticStrings::shieldBuildUpValue},
        {"shieldActiveTime", &StaticStrings::shieldActiveTime},
        {"MaxDecayTime", &StaticStrings::MaxDecayTime},
        {"MinDecayTime", &StaticStrings::MinDecayTime},
        {"DecayFactor", &StaticStrings::DecayFactor},
    };
    if (g) {
        t.push_back({"spawnDistance", &g->spawnDistance});
        t.push_back({"minXScale", &g->minXScale});
        t.push_back({"maxXScale", &g->maxXScale});
        t.push_back({"movingGapMaxProbability", &g->movingGapMaxProbability});
        t.push_back({"movingOrbMaxProbability", &g->movingOrbMaxProbability});
        t.push_back({"movingBothOrbsMaxProbability", &g->movingBothOrbsMaxProbability});
        t.push_back({"colorChangeMaxProbability", &g->colorChangeMaxProbability});
        t.push_back({"maxColorSwitchInterval", &g->maxColorSwitchInterval});
        t.push_back({"minColorSwitchInterval", &g->minColorSwitchInterval});
        t.push_back({"sameColorChance", &g->sameColorChance});
        if (BrickController* b = g->controller.get()) {
            t.push_back({"HorizontalJumpForce", &b->HorizontalJumpForce});
            t.push_back({"VerticalJumpForce", &b->VerticalJumpForce});
            t.push_back({"GravityScale", &b->GravityScale});
            t.push_back({"collisionDrag", &b->collisionDrag});
        }
    }
    return t;
}

// Whole numbers are listed apart so that ApplyTuning can cast the record's doubles back to int.
std::vector<IntTuning> IntTunings(Gameplay* g) {
    std::vector<IntTuning> t = {{"MaxMultiplier", &StaticStrings::MaxMultiplier},
                                {"lifeInterval", &StaticStrings::lifeInterval}};
    if (g) {
        t.push_back({"maxMovingGapScore", &g->maxMovingGapScore});
        t.push_back({"MaxMovingGapSpeedScore", &g->MaxMovingGapSpeedScore});
        t.push_back({"maxMovingOrbScore", &g->maxMovingOrbScore});
        t.push_back({"MaxMovingOrbSpeedScore", &g->MaxMovingOrbSpeedScore});
        t.push_back({"maxBothOrbProbability", &g->maxBothOrbProbability});
        t.push_back({"maxColorChangeInterval", &g->maxColorChangeInterval});
        t.push_back({"maxColorChangeSpeed", &g->maxColorChangeSpeed});
        t.push_back({"PlatformColorChangePeriod", &g->PlatformColorChangePeriod});
    }
    return t;
}

// Three entries per row, in pool order, with a null one keeping its place: index 4 is the second
// row's MovingOrb_1. BeginRun and StartReplay match directions by this index, so the order is part
// of the record.
std::vector<Movement*> Movers(Gameplay* g) {
    std::vector<Movement*> out;
    if (!g) return out;
    for (const Ref<PlatformManager>& row : g->pooledPlatforms) {
        if (!row) continue;
        for (const Ref<Movement>& m : {row->MovingPlatform, row->MovingOrb_1, row->MovingOrb_2})
            out.push_back(m.get());
    }
    return out;
}

std::vector<int> PoolOrder(const std::vector<ColorProperty>& pool) {
    std::vector<int> ids;
    ids.reserve(pool.size());
    for (const ColorProperty& c : pool) ids.push_back(c.colorId);
    return ids;
}

// Puts the pool in the order of `ids`; left as it is unless `ids` names each colour once.
void SetPoolOrder(std::vector<ColorProperty>& pool, const std::vector<int>& ids) {
    // Also covers a record without pools, whose empty list leaves the pool alone.
    if (ids.size() != pool.size()) return;
    std::vector<ColorProperty> ordered;
    ordered.reserve(pool.size());
    std::vector<bool> taken(pool.size(), false);
    // Finds the first colour with this id not yet taken. An unknown or repeated id returns before
    // the pool is assigned, so it is never left half ordered.
    for (int id : ids) {
        size_t i = 0;
        while (i < pool.size() && (taken[i] || pool[i].colorId != id)) ++i;
        if (i == pool.size()) return;
        taken[i] = true;
        ordered.push_back(pool[i]);
    }
    pool = std::move(ordered);
}

}  // namespace

// Which values go in, and in what order, is part of what a record means: changing either makes the
// checkpoints of saved records fail to match. Without a Gameplay only the shared generator counts.
uint64_t RunStateHash() {
    Fnv f;
    for (uint32_t w : Random::generator().State()) f.I(w);
    Gameplay* g = Gameplay::Instance();
    if (!g) return f.h;
    for (uint32_t w : g->randomGenerator.State()) f.I(w);
    f.I(g->CurrentScore);
    f.I(g->currentLives);
    f.F(g->nextSpawnDistance);
    for (const Ref<PlatformManager>& row : g->pooledPlatforms) {
        // Rows not in play are left out, so where they were parked makes no difference.
        if (!row || !row->gameObject().activeSelf()) continue;
        const Vector3 p = row->transform().position();
        f.F(p.x);
        f.F(p.y);
    }
    if (BrickController* b = g->controller.get()) {
        f.I(static_cast<int>(b->_gameState));
        f.I(b->CurrentScore);
        f.I(b->Multiplier);
        const Vector3 p = b->transform().position();
        f.F(p.x);
        f.F(p.y);
        const Quaternion q = b->transform().rotation();
        // A turn about the z axis alone leaves x and y at zero, so these two describe it.
        f.F(q.z);
        f.F(q.w);
        if (Rigidbody2D* body = b->_rigidbody2D.get()) {
            const Vector2 v = body->velocity();
            f.F(v.x);
            f.F(v.y);
            f.F(body->angularVelocity());
        }
    }
    f.F(Time::timeScale());
    return f.h;
}

// Null without an engine or an installed tape, which makes the static Note calls do nothing there.
RunTape* RunTape::Find() {
    return Engine::Exists() ? Engine::Current().GetSystem<RunTape>() : nullptr;
}

// A second call returns the tape already there, so RunWatch is installed along with the first
// only. The engine must exist.
RunTape& RunTape::Install() {
    if (RunTape* tape = Find()) return *tape;
    RunTape& tape = Engine::Current().AddSystem<RunTape>();
    RunWatch::Install();
    return tape;
}

// BeginRun refuses to record under the same two conditions.
bool RunTape::Replaying() {
    RunTape* t = Find();
    return t && (t->playing_ || t->held_);
}

// The 0 for the step is a placeholder that Note overwrites.
void RunTape::NoteTap(bool right) {
    if (RunTape* t = Find()) t->Note({0, RunEventKind::Tap, right ? 1 : 0});
}
void RunTape::NoteState(GameState state) {
    if (RunTape* t = Find()) t->Note({0, RunEventKind::State, static_cast<int>(state)});
}
void RunTape::NoteRevive() {
    if (RunTape* t = Find()) t->Note({0, RunEventKind::Revive, 0});
}
// Value 0 marks jump values and value 1, in NoteSlowMotion, a slow-motion time carried in a.
// ApplyEvents tells them apart by that number.
void RunTape::NoteJump(float vertical, float horizontal) {
    if (RunTape* t = Find()) t->Note({0, RunEventKind::Tuning, 0, vertical, horizontal, 0});
}
void RunTape::NoteSlowMotion(float seconds) {
    if (RunTape* t = Find()) t->Note({0, RunEventKind::Tuning, 1, seconds, 0, 0});
}

// Opens a frame the first time anything notices a new frame count, be it BeginFrame, a step or an
// event. Further calls in that frame return at once, so the step count is not reset twice.
void RunTape::SyncFrame() {
    const Clock& clock = Engine::Current().clock();
    if (frameSeen_ == clock.frameCount) return;
    frameSeen_ = clock.frameCount;
    stepInFrame_ = 0;
    frameEnded_ = false;
    if (recording_) current_.frames.push_back({clock.unscaledDeltaTime, {}});
}

// Dropped unless a run is being recorded. The sync comes first so that back() is the present
// frame; BeginRun has pushed frame 0, so there is one.
void RunTape::Note(RunEvent event) {
    if (!recording_) return;
    SyncFrame();
    // What comes between frames comes after all the last frame did, its updates included.
    event.step = frameEnded_ ? RunEvent::kAfterFrame : stepInFrame_;
    current_.frames.back().events.push_back(event);
}

// The null Gameplay limits this to the static values, which do not depend on a loaded scene.
std::vector<std::pair<std::string, double>> RunTape::SessionTuning() {
    std::vector<std::pair<std::string, double>> out;
    for (const FloatTuning& t : FloatTunings(nullptr)) out.emplace_back(t.name, *t.value);
    for (const IntTuning& t : IntTunings(nullptr)) out.emplace_back(t.name, *t.value);
    return out;
}

std::vector<std::pair<std::string, double>> RunTape::ReadTuning() {
    Gameplay* g = Gameplay::Instance();
    std::vector<std::pair<std::string, double>> out;
    for (const FloatTuning& t : FloatTunings(g)) out.emplace_back(t.name, *t.value);
    for (const IntTuning& t : IntTunings(g)) out.emplace_back(t.name, *t.value);
    // The hook is optional; without it the record has no such entry and a replay leaves slow
    // motion as it is.
    if (readSlowMotion) out.emplace_back("SlowMotion", readSlowMotion());
    return out;
}

// Names found in neither list are ignored, and values the record does not name stay as they are.
void RunTape::ApplyTuning(const std::vector<std::pair<std::string, double>>& tuning) {
    Gameplay* g = Gameplay::Instance();
    const auto floats = FloatTunings(g);
    const auto ints = IntTunings(g);
    for (const auto& [name, value] : tuning) {
        for (const FloatTuning& t : floats)
            if (name == t.name) *t.value = static_cast<float>(value);
        for (const IntTuning& t : ints)
            if (name == t.name) *t.value = static_cast<int>(value);
        if (name == "SlowMotion" && applySlowMotion) applySlowMotion(static_cast<float>(value));
    }
}

void RunTape::BeginRun(GameMode mode) {
    // A replay uses the same step and hash state, which a recording started now would reset.
    if (playing_ || held_) return;
    Engine& engine = Engine::Current();
    // Done before recording_ is set, as it is here only to bring stepInFrame_ up to date for
    // startStep; frame 0 is pushed by hand below.
    SyncFrame();
    recording_ = true;
    current_ = RunRecord{};
    current_.version = engine.options().version;
    current_.mode = mode;
    current_.screenWidth = Screen::width();
    current_.screenHeight = Screen::height();
    current_.clock = engine.clock();
    current_.clock.inFixedTimeStep = false;
    // A run may begin inside a fixed step, so the snapshot takes the frame's own delta and time
    // and clears the flag.
    current_.clock.deltaTime = current_.clock.frameDeltaTime;
    current_.clock.time = current_.clock.frameTime;
    current_.wallClockStart = engine.wallClockStart();
    current_.random = engine.random().State();
    current_.startStep = stepInFrame_;
    current_.tuning = ReadTuning();
    Gameplay* g = Gameplay::Instance();
    // A missing mover is written as 1 to keep the later ones at their index.
    for (Movement* m : Movers(g)) current_.movers.push_back(m ? m->direction : 1);
    if (g) {
        current_.normalPool = PoolOrder(g->NormalMode);
        current_.colorPool = PoolOrder(g->ColorMode);
    }
    current_.frames.push_back({current_.clock.unscaledDeltaTime, {}});
    steps_ = 0;
    hashes_.clear();
}

// Does nothing when no run is being recorded, so a second call is harmless to the kept result. The
// sync runs while recording_ is still set, so a run ending in a new frame gets that frame.
void RunTape::EndRun(int score, int bestMultiplier) {
    if (!recording_) return;
    SyncFrame();
    recording_ = false;
    current_.score = score;
    current_.bestMultiplier = bestMultiplier;
    current_.steps = steps_;
    // The hash of the last physics step rather than of this moment, so that a replay, which
    // finishes at the end of its frame, compares the same point. Only a run without steps is
    // hashed now.
    current_.finalHash = hashes_.empty() ? RunStateHash() : hashes_.back();
    for (const RunFrame& f : current_.frames)
        for (const RunEvent& e : f.events) current_.revives += e.kind == RunEventKind::Revive;
    last_ = std::move(current_);
    current_ = RunRecord{};
    // Raised before Keep, which names the file by this count less one: the first run goes to
    // last_0.
    ++recordedRuns_;
    Gameplay* g = Gameplay::Instance();
    Keep(last_, g && g->dailyRun);
}

std::string RunTape::BestFileName(GameMode mode) {
    return mode == GameMode::Color ? "best_color.kvrun" : "best_normal.kvrun";
}

// Empty when there is no tape or folder, or when the file cannot be read or is for another mode or
// score. A match is encoded again from the decoded record.
std::string RunTape::KeptBest(GameMode mode, int score) {
    RunTape* tape = Find();
    if (!tape || tape->folder.empty()) return {};
    const std::string path = (std::filesystem::path(tape->folder) / BestFileName(mode)).string();
    RunRecord kept;
    std::string error;
    if (!LoadRunRecord(path, kept, error) || kept.mode != mode || kept.score != score) return {};
    return EncodeRunRecord(kept);
}

void RunTape::Keep(const RunRecord& record, bool daily) {
    if (folder.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!CreatePrivateDirectories(folder, ec)) {
        Log::Warning("Run records cannot be kept in {}: {}", folder, ec.message());
        return;
    }
    const std::string bytes = EncodeRunRecord(record);
    // An oversized record is skipped without a message, for the last runs and the best alike.
    if (bytes.size() > kMaxFileBytes) return;
    std::string error;
    // The last few runs in turn, and each mode's best.
    const fs::path last =
        fs::path(folder) / ("last_" + std::to_string((recordedRuns_ - 1) % kLastRuns) + ".kvrun");
    // A failed write is only logged, and the best is still tried.
    if (!WriteFileAtomically(last, bytes, error))
        Log::Warning("Could not keep the run's record: {}", error);
    // A Daily run is on the day's course: it is no Normal best.
    if (daily) return;
    const fs::path best = fs::path(folder) / BestFileName(record.mode);
    RunRecord kept;
    std::string ignored;
    // A kept best above the stored one is left from before the player's bests were reset.
    const PlayerRecords* records = PlayerRecords::Current();
    const int stored =
        records ? records->StoredBest(record.mode == GameMode::Color ? UserStatsKey::ColorScore
                                                                     : UserStatsKey::NormalScore)
                : 0;
    // Replaces a missing or unreadable best, or a lower one; an equal score keeps the old file.
    // With a stored best of 40, a kept 90 gives way to a new 55, since both are above 40.
    if (!LoadRunRecord(best.string(), kept, ignored) || kept.score < record.score ||
        (records && kept.score > stored && record.score > stored)) {
        if (!WriteFileAtomically(best, bytes, error))
            Log::Warning("Could not keep the best run's record: {}", error);
    }
}

// Only prepares the replay and drops any recording under way. BeginFrame starts it later; until
// then replayFrame_ stays at -1.
void RunTape::Play(RunRecord record) {
    replay_ = std::move(record);
    playing_ = true;
    finished_ = false;
    recording_ = false;
    menuFrames_ = 0;
    replayFrame_ = -1;
    outcome_ = Outcome{};
}

// The delta of the frame about to begin, so it has to be asked before BeginFrame moves on: during
// frame 4 it gives that of frame 5. Before the start and past the end the caller's value comes
// back.
float RunTape::NextDelta(float fallback) const {
    if (!playing_ || replayFrame_ < 0) return fallback;
    const auto next = static_cast<size_t>(replayFrame_ + 1);
    return next < replay_.frames.size() ? replay_.frames[next].dt : fallback;
}

// Also usable to break off early; the final score, steps and hash are filled in only by
// FinishReplay, which calls this last.
void RunTape::StopReplay() {
    if (!playing_) return;
    playing_ = false;
    finished_ = true;
}

// Puts back everything BeginRun captured and only then starts the game mode, so the run begins
// from that state. BeginFrame has already checked that a Gameplay exists.
void RunTape::StartReplay() {
    Engine& engine = Engine::Current();
    Gameplay* g = Gameplay::Instance();
    Screen::SetSize(replay_.screenWidth, replay_.screenHeight);
    Camera::SetScreenSize(replay_.screenWidth, replay_.screenHeight);
    // Moved rather than set: what the session has waiting keeps the time it had left.
    engine.RebaseClock(replay_.clock);
    engine.SetWallClockStart(replay_.wallClockStart);
    engine.random().SetState(replay_.random);
    ApplyTuning(replay_.tuning);
    // Read after the clock was rebased, as the frame count may have changed with it.
    frameSeen_ = engine.clock().frameCount;
    // Steps of frame 0 are counted from where the run began. If 2 had run by then, an event
    // stamped 3 is due after one more.
    stepInFrame_ = replay_.startStep;
    steps_ = 0;
    hashes_.clear();
    replayFrame_ = 0;
    nextEvent_ = 0;
    nextCheckpoint_ = 0;
    // Directions go by index, so they are used only when the counts agree.
    if (const auto movers = Movers(g); movers.size() == replay_.movers.size())
        for (size_t i = 0; i < movers.size(); ++i)
            if (movers[i]) movers[i]->direction = replay_.movers[i];
    SetPoolOrder(g->NormalMode, replay_.normalPool);
    SetPoolOrder(g->ColorMode, replay_.colorPool);
    g->SetGameplayMode(static_cast<int>(replay_.mode));
}

// Hands out the frame's events in order, stopping at the first not yet due. Stamps 0, 2 and
// kAfterFrame are applied by BeginFrame, after the second step, and by EndFrame, which passes true
// to take whatever is left.
void RunTape::ApplyEvents(bool frameEnded) {
    const RunFrame& frame = replay_.frames[static_cast<size_t>(replayFrame_)];
    Gameplay* g = Gameplay::Instance();
    BrickController* brick = g ? g->controller.get() : nullptr;
    while (nextEvent_ < frame.events.size() &&
           (frameEnded || frame.events[nextEvent_].step <= stepInFrame_)) {
        const RunEvent& e = frame.events[nextEvent_++];
        switch (e.kind) {
            case RunEventKind::Tap:
                if (brick) {
                    // Only the side was recorded, so the tap lands in the middle of that half: on
                    // a screen 400 wide, x is 300 for right and 100 for left.
                    const float w = static_cast<float>(Screen::width());
                    brick->HandleInput(Vector2(e.value ? w * 0.75f : w * 0.25f,
                                               static_cast<float>(Screen::height()) * 0.5f));
                }
                break;
            case RunEventKind::State:
                if (brick) brick->UpdateBrickState(static_cast<GameState>(e.value));
                break;
            case RunEventKind::Revive:
                // Counted even without a Gameplay, for Reproduces to compare with the record.
                ++outcome_.revives;
                if (g) g->AdRestart();
                break;
            case RunEventKind::Tuning:
                if (e.value == 0 && brick) brick->SetJumpValues(e.a, e.b);
                if (e.value == 1 && applySlowMotion) applySlowMotion(e.a);
                break;
        }
    }
}

void RunTape::BeginFrame() {
    if (!playing_) {
        SyncFrame();
        return;
    }
    if (replayFrame_ < 0) {
        // The game scene's menu first, as a player would start from it.
        Gameplay* g = Gameplay::Instance();
        // Waits for a Gameplay that has no controller yet and starts on the third such frame. The
        // count moves only when the first two tests pass.
        if (!g || !g->controller || ++menuFrames_ < 3) return;
        StartReplay();
    } else {
        frameSeen_ = Engine::Current().clock().frameCount;
        stepInFrame_ = 0;
        ++replayFrame_;
        nextEvent_ = 0;
    }
    // Events stamped before the frame's first step are applied here, ahead of its physics.
    ApplyEvents();
}

void RunTape::FixedStep(float) {
    // In a replay BeginFrame keeps the frame counters itself.
    if (!playing_) SyncFrame();
    if (!recording_ && !(playing_ && replayFrame_ >= 0)) return;
    // Raised before hashing, so a checkpoint's number includes its own step: the first falls on
    // step 64.
    ++stepInFrame_;
    ++steps_;
    const uint64_t hash = RunStateHash();
    hashes_.push_back(hash);
    if (recording_) {
        if (steps_ % RunRecord::kCheckpointInterval == 0)
            current_.checkpoints.push_back({steps_, hash});
        return;
    }
    // Checkpoints are met in ascending order, so one index is enough. Only the first mismatch is
    // kept and logged, and the replay goes on to its end.
    if (nextCheckpoint_ < replay_.checkpoints.size() &&
        replay_.checkpoints[nextCheckpoint_].step == steps_) {
        if (replay_.checkpoints[nextCheckpoint_].hash != hash && outcome_.divergedAt < 0) {
            outcome_.divergedAt = static_cast<int64_t>(steps_);
            Log::Warning("The replay left its record at physics step {}", steps_);
        }
        ++nextCheckpoint_;
    }
    // Looks at the state before this step's events are applied, because a revive among them could
    // end the game over before it was counted.
    CountDeath();
    ApplyEvents();
}

// Counts the change into GameOver, not each step spent in it. Without a Gameplay or controller the
// state is taken as Idle.
void RunTape::CountDeath() {
    Gameplay* g = Gameplay::Instance();
    const GameState state = g && g->controller ? g->controller->_gameState : GameState::Idle;
    if (state == GameState::GameOver && lastState_ != GameState::GameOver) ++outcome_.deaths;
    lastState_ = state;
}

void RunTape::EndFrame() {
    if (!playing_) {
        // Until the next frame count is seen, Note stamps events with kAfterFrame.
        frameEnded_ = true;
        return;
    }
    if (replayFrame_ < 0) return;
    ApplyEvents(true);
    // Checked again, since the state may have changed after the last physics step.
    CountDeath();
    // With 10 frames the replay goes on through index 8 and finishes at 9.
    if (static_cast<size_t>(replayFrame_ + 1) < replay_.frames.size()) return;
    FinishReplay();
}

void RunTape::FinishReplay() {
    Gameplay* g = Gameplay::Instance();
    outcome_.score = g ? g->CurrentScore : 0;
    outcome_.bestMultiplier = g && g->controller ? g->controller->bestMultiplier : 1;
    outcome_.steps = steps_;
    // Chosen the same way as in EndRun, or the two hashes could not be compared.
    outcome_.finalHash = hashes_.empty() ? RunStateHash() : hashes_.back();
    outcome_.seconds = Engine::Current().clock().time - replay_.clock.frameTime;
    StopReplay();
}

// True only for a finished replay with no mismatched checkpoint and the same score, steps, final
// hash and revives. Deaths, seconds and the best multiplier are not compared.
bool RunTape::Reproduces() const {
    return finished_ && outcome_.divergedAt < 0 && outcome_.score == replay_.score &&
           outcome_.steps == replay_.steps && outcome_.finalHash == replay_.finalHash &&
           outcome_.revives == replay_.revives;
}

}  // namespace kolvant
