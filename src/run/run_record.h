// A run's record: what decides a run (version, mode, the clock and random state at its start,
// the tuning in force) and, frame by frame, what the simulation took in from outside (the
// frame's delta time, taps, pauses and resumes, a revive, tuning changes), with state hashes
// at regular physics steps so a replay that strays is caught at the step it strays.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/time.h"
#include "run/game_enums.h"

namespace kolvant {

enum class RunEventKind : uint8_t {
    Tap = 1,     // value: 0 left, 1 right
    State = 2,   // value: the GameState the pause flow put the brick in
    Revive = 3,  // a revive was granted
    Tuning = 4,  // a, b, c: vertical jump, horizontal jump, slow-motion time
};

struct RunEvent {
    /// It happened after its frame had ended, before the next began (the window's focus).
    static constexpr uint32_t kAfterFrame = 0xFFFFFFFFu;
    /// Physics steps of its frame that had run when it happened, or kAfterFrame.
    uint32_t step = 0;
    RunEventKind kind = RunEventKind::Tap;
    int value = 0;
    float a = 0, b = 0, c = 0;
    bool operator==(const RunEvent&) const = default;
};

struct RunFrame {
    float dt = 0;  // the real delta the engine stepped with
    std::vector<RunEvent> events;
    bool operator==(const RunFrame&) const = default;
};

struct RunCheckpoint {
    uint64_t step = 0;  // physics steps since the run began, this one included
    uint64_t hash = 0;
    bool operator==(const RunCheckpoint&) const = default;
};

struct RunRecord {
    static constexpr uint32_t kCheckpointInterval = 64;

    std::string version;
    GameMode mode = GameMode::Normal;
    int screenWidth = 0, screenHeight = 0;
    Clock clock;
    double wallClockStart = 0;
    std::array<uint32_t, 4> random{};
    /// Physics steps of the first frame that had run when the run began.
    uint32_t startStep = 0;
    std::vector<std::pair<std::string, double>> tuning;
    /// The sense each row's movers last moved in, in pool order: a row goes on in its sense
    /// from the run before, which a scene built afresh for the replay does not have.
    std::vector<int> movers;
    /// The colour pools' order (their colours' ids) when the run began: each colour drawn
    /// shuffles its pool in place, so a run takes up the order the run before left.
    std::vector<int> normalPool, colorPool;

    /// Frame 0 is the one the run began in; its dt is the clock's.
    std::vector<RunFrame> frames;
    std::vector<RunCheckpoint> checkpoints;

    // How it ended.
    int score = 0;
    int bestMultiplier = 1;
    int revives = 0;
    int revivesOffered = 0;
    uint64_t steps = 0;
    uint64_t finalHash = 0;

    /// Seconds of play (the sum of the frames' real deltas).
    double Seconds() const;
};

/// The record as bytes: a magic line, a compact JSON header, then the frames with runs of
/// plain frames (same delta, nothing happening) folded into a count.
std::string EncodeRunRecord(const RunRecord& record);
/// False, with `error` saying why, for bytes that are not a whole record or hold more than
/// `maxFrames` frames (each costs memory however few bytes it took).
bool DecodeRunRecord(std::string_view bytes, RunRecord& record, std::string& error,
                     uint64_t maxFrames = 50'000'000);

bool SaveRunRecord(const std::string& path, const RunRecord& record, std::string& error);
bool LoadRunRecord(const std::string& path, RunRecord& record, std::string& error);

}  // namespace kolvant
