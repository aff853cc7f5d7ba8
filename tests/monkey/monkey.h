// A seeded impatient player over the real game: random taps anywhere (buttons included), the
// back key at any moment and most of all around deaths, countdowns and pop-ups, typing into
// text fields, focus losses, windows of other shapes, services that fail, and stretches of good
// play by the bot so that runs go deep. Every frame the game's invariants are checked; the
// first broken one stops the run with the seed, the frame and a screenshot, so it replays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monkey/game_invariants.h"

namespace kolvant::testing {

struct MonkeyOptions {
    uint32_t seed = 1;
    /// Frames of the game scene to play (after the start-up scene).
    int64_t frames = 3000;
    /// Where the screenshot of a broken invariant goes; empty: the test temp folder.
    std::string shotDir;
    /// Also let requests go unanswered for good (a flow then waits on its notice).
    bool neverAnswer = false;
    /// Prints every action, logged warning and change of the brick's state or the screen as it
    /// happens (for replays).
    bool trace = false;
    /// Only these rules (all when empty).
    std::vector<std::string> rules;
};

struct MonkeyResult {
    uint32_t seed = 0;
    int64_t frames = 0;
    /// Unscaled seconds the game ran (what a player would have spent).
    double gameSeconds = 0;
    /// Of those, seconds with the brick in flight in a run.
    double flightSeconds = 0;
    int runs = 0;
    int deaths = 0;
    int bestScore = 0;
    int actions = 0;
    std::optional<BrokenInvariant> broken;
    /// The game scene's frame the rule broke in (counted from its first frame).
    int64_t brokenFrame = -1;
    std::string screenshot;
    /// The last things the monkey did and the game logged, oldest first.
    std::vector<std::string> recent;
    /// Set up failed (no game scene).
    std::string error;

    bool ok() const { return !broken && error.empty(); }
    /// A few lines: the seed, the frame, the rule, the detail, how to replay, what happened.
    std::string Report() const;
};

MonkeyResult RunMonkey(const MonkeyOptions& options);

}  // namespace kolvant::testing
