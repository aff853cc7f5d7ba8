// A run in play for the benchmarks: the play area built headless, a mode started, the brick
// climbing under a shield that never drops, warmed up past the first recycled rows.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "run/play_area.h"

namespace kolvant::bench {

class RunInPlay {
public:
    static constexpr float kFrame = 0.01f;  // the game's 100 frames a second

    /// `beforePlayArea` runs first in the fresh engine (systems that must precede physics).
    explicit RunInPlay(int mode, void (*beforePlayArea)(Engine&) = nullptr);
    ~RunInPlay();

    /// One frame: a tap now and then, for a steady climb.
    void Frame();

    Engine& engine() { return *engine_; }
    PlayArea& area() { return area_; }

private:
    std::unique_ptr<Engine> engine_;
    PlayArea area_;
    int frame_ = 0;
};

}  // namespace kolvant::bench
