// Watching a kept run inside a live session. The game scene is built afresh for the watch and
// the tape plays the record in it; leaving builds it afresh again. The player's record lives in
// the stores, not in the scene, so nothing of it is touched; what the replay takes from the
// session (the clock, the random state, the wall clock, the screen shape and the run's tuning)
// is given back, the clock moved on by the time spent watching.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "run/game_enums.h"
#include "run/record_bounds.h"
#include "run/run_record.h"

namespace kolvant {

/// Why a record that came from outside is not played.
enum class WatchRefusal { None, Damaged, OtherVersion, NotTheEntry };

class RunWatch final : public EngineSystem {
public:
    static constexpr size_t kMaxOutsideBytes = kMaxOutsideRecordBytes;
    static constexpr uint64_t kMaxOutsideFrames = kMaxOutsideRecordFrames;

    /// A record from outside (another player's, from a board), checked before it is played:
    /// within the bounds, whole, of this version, the run of `mode` that scored `score`, and
    /// with nothing a player's run cannot hold (clock values, deltas, events or tuning out of
    /// range) that could stall or break the simulation.
    static WatchRefusal CheckOutsideRecord(std::string_view bytes, GameMode mode, int score,
                                           RunRecord& record);

    static RunWatch* Find();
    static RunWatch& Install();

    /// The kept best of `mode` when it can be watched here (kept, and of this version).
    static bool LoadBest(GameMode mode, RunRecord& record);

    /// Starts watching `record`; `back` runs once the player's game scene is back. False while
    /// a watch is on, or for a record of another version.
    bool Watch(RunRecord record, std::function<void()> back);
    bool WatchBest(GameMode mode, std::function<void()> back);
    /// Ends the watch (a tap or the back key does it too, and the end of the record).
    void Leave();

    bool watching() const { return phase_ != Phase::Idle; }

    /// Seconds the ended run stays on screen before the watch leaves by itself.
    static constexpr float kLingerSeconds = 2.0f;

    // After the input and the interface saw the frame, before the tape plays it.
    static constexpr SystemOrder kOrder{FramePhase::Input, 100};
    void BeginFrame() override;
    void EndFrame() override;

private:
    enum class Phase { Idle, Loading, Watching, Leaving, Back };

    struct Session {
        Clock clock;
        std::array<uint32_t, 4> random{};
        double wallClockStart = 0;
        int width = 0, height = 0;
        std::vector<std::pair<std::string, double>> tuning;
        bool hadGameplay = false;
        std::string dailyDate;
        int dailyBest = 0;
    };

    void Restore();

    Phase phase_ = Phase::Idle;
    Session saved_;
    RunRecord record_;
    std::function<void()> back_;
    int loads_ = 0;  // scenes loaded so far
    int loadsBefore_ = 0;
    double watchedSeconds_ = 0;
    float lingered_ = 0;
    int backFrames_ = 0;
};

}  // namespace kolvant
