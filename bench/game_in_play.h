// The whole game as the app runs it headless, for the benchmarks: the start-up scene, then the
// game scene with every screen, the feedback, the audio on its silent back end and the embedded
// services, a run of the chosen mode in play. Its taps come either from the bot (which plays
// and is recorded) or from such a recording played back, so the game itself runs without the
// bot's look-ahead while playing as the bot did.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace kolvant {
class AutoplayBot;
class BrickController;
}  // namespace kolvant

namespace kolvant::bench {

class GameInPlay {
public:
    static constexpr float kFrame = 0.01f;  // the game's 100 frames a second

    /// What the player did in a frame: a tap to a side, or a new run started.
    struct Action {
        int64_t frame = 0;
        int8_t tap = 0;  // -1 left, +1 right, 0: a new run
    };

    /// `script` null: the bot plays and its actions are recorded; otherwise they are played
    /// back. `beforeScenes` runs first in the fresh engine (systems that must precede physics).
    GameInPlay(int mode, const std::vector<Action>* script,
               void (*beforeScenes)(Engine&) = nullptr);
    ~GameInPlay();

    void Frame();
    int64_t frame() const { return frame_; }
    /// The bot's actions so far (when the bot plays).
    const std::vector<Action>& recorded() const { return recorded_; }
    Engine& engine() { return *engine_; }
    BrickController* brick() const;
    AutoplayBot* bot() const { return bot_; }
    /// True while a run is being played (not over, not in the menu).
    bool inPlay() const;

private:
    std::unique_ptr<Engine> engine_;
    std::vector<Action> recorded_;
    AutoplayBot* bot_ = nullptr;
    int64_t frame_ = 0;
};

/// The bot's play of `frames` frames of a session in `mode`, recorded once per process.
const std::vector<GameInPlay::Action>& BotScript(int mode, int64_t frames);

}  // namespace kolvant::bench
