/*
 * Checks outside records and drives a watch as a state machine: Idle, Loading, Watching, Leaving,
 * Back, then Idle again. Watch saves the session and asks for a scene load; Leave restores the
 * session and asks for another. Neither waits for its load: EndFrame moves the phase on once
 * loads_ differs from loadsBefore_, and BeginFrame counts the time, reads taps and makes the
 * return to Idle. The listener that raises loads_ is added in Install, so a watch depends on the
 * system having been created there.
 */
#include "run/run_watch.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/screen.h"
#include "engine/render/camera.h"
#include "run/gameplay.h"
#include "run/record_bounds.h"
#include "run/run_tape.h"

namespace kolvant {

// The record is overwritten even when it is refused, so a caller may use it only after None.
// Without an engine the version to match is the empty string.
WatchRefusal RunWatch::CheckOutsideRecord(std::string_view bytes, GameMode mode, int score,
                                          RunRecord& record) {
    record = RunRecord{};
    const std::string version = Engine::Exists() ? Engine::Current().options().version : "";
    std::string error;
    // Size is tested first, so oversized bytes are never decoded; error then stays empty, and the
    // log line below words the refusal from that.
    if (bytes.size() > kMaxOutsideBytes ||
        !DecodeRunRecord(bytes, record, error, kMaxOutsideFrames)) {
        // Another version may lay its frames out otherwise: its header says whose it is.
        if (!record.version.empty() && record.version != version) return WatchRefusal::OtherVersion;
        Log::Warning("A fetched run's record is refused: {}",
                     error.empty() ? "it is too large" : error);
        return WatchRefusal::Damaged;
    }
    if (record.version != version) return WatchRefusal::OtherVersion;
    if (!RecordIsPlayable(record)) {
        Log::Warning("A fetched run's record holds values no run can have");
        return WatchRefusal::Damaged;
    }
    // Compared last, so NotTheEntry means a playable record of this version that belongs to
    // another run.
    if (record.mode != mode || record.score != score) return WatchRefusal::NotTheEntry;
    return WatchRefusal::None;
}

RunWatch* RunWatch::Find() {
    return Engine::Exists() ? Engine::Current().GetSystem<RunWatch>() : nullptr;
}

RunWatch& RunWatch::Install() {
    if (RunWatch* watch = Find()) return *watch;
    Engine& engine = Engine::Current();
    RunWatch& watch = engine.AddSystem<RunWatch>();
    RunWatch* self = &watch;
    engine.scenes().sceneLoaded.Add([self](int) { ++self->loads_; }, self);
    return watch;
}

bool RunWatch::LoadBest(GameMode mode, RunRecord& record) {
    RunTape* tape = RunTape::Find();
    if (!tape || tape->folder.empty() || !Engine::Exists()) return false;
    std::string error;
    // The record may already be filled when the mode or version check fails, so its contents count
    // only on true.
    return LoadRunRecord(tape->folder + "/" + RunTape::BestFileName(mode), record, error) &&
           record.mode == mode && record.version == Engine::Current().options().version;
}

bool RunWatch::WatchBest(GameMode mode, std::function<void()> back) {
    RunRecord record;
    return LoadBest(mode, record) && Watch(std::move(record), std::move(back));
}

bool RunWatch::Watch(RunRecord record, std::function<void()> back) {
    Engine& engine = Engine::Current();
    RunTape* tape = RunTape::Find();
    // These refusals come before anything is saved or held, so a false return leaves the session
    // as it was.
    if (phase_ != Phase::Idle || !tape || RunTape::Replaying() ||
        record.version != engine.options().version)
        return false;
    saved_ = Session{};
    saved_.clock = engine.clock();
    saved_.random = engine.random().State();
    saved_.wallClockStart = engine.wallClockStart();
    saved_.width = Screen::width();
    saved_.height = Screen::height();
    saved_.tuning = RunTape::SessionTuning();
    if (Gameplay* g = Gameplay::Instance()) {
        saved_.hadGameplay = true;
        saved_.dailyDate = g->dailyDate;
        saved_.dailyBest = g->dailyBest;
    }
    record_ = std::move(record);
    back_ = std::move(back);
    watchedSeconds_ = 0;
    lingered_ = 0;
    // The run the player may be in is left as it is until the scene goes: held, it takes no
    // results and no taps.
    tape->Hold(true);
    // Copied before the load is requested, so EndFrame sees the counter differ whether the scene
    // loads at once or later.
    loadsBefore_ = loads_;
    engine.scenes().LoadScene(engine.scenes().activeBuildIndex());
    phase_ = Phase::Loading;
    return true;
}

void RunWatch::Leave() {
    if (phase_ != Phase::Loading && phase_ != Phase::Watching) return;
    Engine& engine = Engine::Current();
    if (RunTape* tape = RunTape::Find()) tape->StopReplay();
    Restore();
    loadsBefore_ = loads_;
    engine.scenes().LoadScene(engine.scenes().activeBuildIndex());
    phase_ = Phase::Leaving;
}

void RunWatch::Restore() {
    Engine& engine = Engine::Current();
    // The session's clock, moved on by the time spent watching: waits of the session keep
    // what they had left, and the wall clock is right again.
    Clock clock = saved_.clock;
    // With a saved time of 100 and 30 seconds watched, the session resumes at 130, and a wait due
    // at 105 still has 5 to go.
    clock.time += watchedSeconds_;
    clock.frameTime += watchedSeconds_;
    clock.fixedTime += watchedSeconds_;
    clock.unscaledTime += watchedSeconds_;
    // The saved deltas belong to the frame the watch began in; the current frame's unscaled one
    // replaces all three.
    clock.deltaTime = clock.frameDeltaTime = clock.unscaledDeltaTime =
        engine.clock().unscaledDeltaTime;
    engine.RebaseClock(clock);
    engine.random().SetState(saved_.random);
    engine.SetWallClockStart(saved_.wallClockStart);
    Screen::SetSize(saved_.width, saved_.height);
    Camera::SetScreenSize(saved_.width, saved_.height);
    RunTape::ApplyTuning(saved_.tuning);
}

void RunWatch::BeginFrame() {
    if (phase_ == Phase::Idle) return;
    // Counted in unscaled time, so a replay's slow motion does not shorten it, and during loading
    // as well as play.
    watchedSeconds_ += Engine::Current().clock().unscaledDeltaTime;
    if (phase_ == Phase::Back) {
        // Once the scene's first frame has run, its screens answer.
        if (++backFrames_ < 2) return;
        // The phase is Idle and back_ is emptied before the call, so the callback may itself start
        // another watch.
        phase_ = Phase::Idle;
        if (auto back = std::exchange(back_, nullptr)) back();
        return;
    }
    if (phase_ != Phase::Watching) return;
    RunTape* tape = RunTape::Find();
    if (!tape) return Leave();
    // From here only the timer ends the watch; taps are no longer read.
    if (tape->replayFinished()) {
        lingered_ += Engine::Current().clock().unscaledDeltaTime;
        if (lingered_ >= kLingerSeconds) Leave();
        return;
    }
    // Input counts only once the replay has begun, so a tap made while the scene waits on its menu
    // does not end the watch.
    if (!tape->replayStarted()) return;
    bool tapped = Input::backKeyDown() || Input::GetMouseButtonDown(0);
    for (int i = 0; i < Input::touchCount() && !tapped; ++i)
        tapped = Input::GetTouch(i).phase == TouchPhase::Began;
    if (tapped) Leave();
}

void RunWatch::EndFrame() {
    if (loads_ == loadsBefore_) return;
    RunTape* tape = RunTape::Find();
    if (phase_ == Phase::Loading) {
        // A fresh game scene: the tape starts the run from its menu.
        phase_ = Phase::Watching;
        // Passed as a copy, since record_ is still read for the log.
        if (tape) tape->Play(record_);
        Log::Info("Watching a run of {} points", record_.score);
    } else if (phase_ == Phase::Leaving) {
        // Released only now that the fresh scene is in, so the replay's leftover run never counts
        // as the player's.
        if (tape) tape->Hold(false);
        if (Gameplay* g = Gameplay::Instance(); g && saved_.hadGameplay) {
            g->dailyDate = saved_.dailyDate;
            g->dailyBest = saved_.dailyBest;
        }
        phase_ = Phase::Back;
        backFrames_ = 0;
    }
    loadsBefore_ = loads_;
}

}  // namespace kolvant
