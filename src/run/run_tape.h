// Records every run as it is played and plays a record back. Recording: the frames' deltas,
// what reaches the run from outside (taps, the pause flow, a revive, tuning) at the physics
// step it arrived at, and a state hash after every step. Playing: the run is started from the
// record's clock, random state and tuning, fed the same deltas and facts, and its hashes are
// checked against the record's checkpoints.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "run/game_enums.h"
#include "run/run_record.h"

namespace kolvant {

/// The run's state after a physics step: the brick's pose and velocity, score, multiplier,
/// the rows, and both random generators.
uint64_t RunStateHash();

class RunTape final : public EngineSystem {
public:
    /// The current engine's tape, or null when none was installed.
    static RunTape* Find();
    /// Adds one to the current engine; install it after the physics world, so each step's hash
    /// sees the step done.
    static RunTape& Install();

    // Game code tells the tape what came from outside; nothing happens unless recording.
    static void NoteTap(bool right);
    static void NoteState(GameState state);
    static void NoteRevive();
    static void NoteJump(float vertical, float horizontal);
    static void NoteSlowMotion(float seconds);
    /// A record is being played, or the scene is a watch's: the run takes its facts from the
    /// record, not from the player, and its results are nobody's.
    static bool Replaying();
    /// Held, the scene's run counts as a replay whether or not a record plays in it.
    void Hold(bool held) { held_ = held; }

    /// Where records are kept (the bests and the last few runs); empty keeps none on disk.
    std::string folder;
    static constexpr int kLastRuns = 5;
    /// Longer records are not kept on disk (about 7 hours of play).
    static constexpr size_t kMaxFileBytes = 8u << 20;

    /// The slow-motion time of the shield, which lives above the run's folder; set by the
    /// shield when it wakes.
    inline static std::function<float()> readSlowMotion;
    inline static std::function<void(float)> applySlowMotion;

    /// The bytes of the kept best of `mode` when it is the run that scored `score`; empty when
    /// none is kept or the kept one is of another score (a best made before records were kept).
    static std::string KeptBest(GameMode mode, int score);
    static std::string BestFileName(GameMode mode);

    /// The tuning that outlives the game scene (the game's constants and the remote ones).
    static std::vector<std::pair<std::string, double>> SessionTuning();
    /// Sets the named values; names not found are left alone.
    static void ApplyTuning(const std::vector<std::pair<std::string, double>>& tuning);

    void BeginRun(GameMode mode);
    void EndRun(int score, int bestMultiplier);
    /// The record of the last run that ended.
    const RunRecord& lastRecord() const { return last_; }
    int recordedRuns() const { return recordedRuns_; }
    /// Every step's hash of the run being recorded or played (the last one once it ended).
    const std::vector<uint64_t>& stepHashes() const { return hashes_; }

    /// Plays `record` once the game scene is on its menu.
    void Play(RunRecord record);
    bool replayStarted() const { return replayFrame_ >= 0; }
    bool replayFinished() const { return finished_; }
    size_t replayFrames() const { return replay_.frames.size(); }
    /// The delta for the next frame: the record's once its run began, else `fallback`.
    float NextDelta(float fallback) const;
    /// Stops a replay early (the watcher left).
    void StopReplay();

    struct Outcome {
        int score = 0;
        int bestMultiplier = 1;
        int revives = 0;
        int revivesOffered = 0;
        int deaths = 0;
        uint64_t steps = 0;
        uint64_t finalHash = 0;
        /// The first checkpointed step whose hash differed; -1: none.
        int64_t divergedAt = -1;
        double seconds = 0;
    };
    /// What the replay came to; `Reproduces` tells whether it is the record's own ending.
    const Outcome& replayOutcome() const { return outcome_; }
    bool Reproduces() const;
    void OnReviveOffered() { ++outcome_.revivesOffered; }

    // Each step's hash is of the world the physics step left.
    static constexpr SystemOrder kOrder{FramePhase::FixedStep, 10};
    void BeginFrame() override;
    void FixedStep(float fixedDeltaTime) override;
    void EndFrame() override;

private:
    void SyncFrame();
    void Note(RunEvent event);
    void StartReplay();
    /// The frame's events due by now; all that are left once the frame has ended.
    void ApplyEvents(bool frameEnded = false);
    void FinishReplay();
    void CountDeath();
    void Keep(const RunRecord& record, bool daily);

    int64_t frameSeen_ = -1;
    bool frameEnded_ = false;
    uint32_t stepInFrame_ = 0;
    uint64_t steps_ = 0;
    std::vector<uint64_t> hashes_;

    bool recording_ = false;
    RunRecord current_;
    RunRecord last_;
    int recordedRuns_ = 0;

    static std::vector<std::pair<std::string, double>> ReadTuning();

    bool playing_ = false;
    bool held_ = false;
    bool finished_ = false;
    int menuFrames_ = 0;
    int64_t replayFrame_ = -1;  // index into the record's frames of the frame being played
    size_t nextEvent_ = 0;
    size_t nextCheckpoint_ = 0;
    RunRecord replay_;
    GameState lastState_ = GameState::Idle;
    Outcome outcome_;
};

}  // namespace kolvant
