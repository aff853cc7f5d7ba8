/*
 * Decides whether a run record may be played by holding its values against fixed limits. The clock
 * comes first, then the tuning values, then each frame's delta with its events, and the first
 * value out of range ends the check with false. A record without frames or tuning can still pass.
 */
#include "run/record_bounds.h"

#include <cmath>

#include "run/game_enums.h"

namespace kolvant {

namespace {

// Both ends count, so a time scale of 0 or 1 passes; NaN and infinities fail.
bool Within(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

}  // namespace

bool RecordIsPlayable(const RunRecord& r) {
    const Clock& c = r.clock;
    // The fixed step must stay above zero: at the extremes, 1 s in steps of 0.001 s, a frame costs
    // about 1000 steps.
    if (!Within(c.timeScale, 0, 1) || !Within(c.fixedDeltaTime, 0.001, 0.1) ||
        !Within(c.maximumDeltaTime, 0.001, 1) || !Within(c.deltaTime, 0, 1) ||
        !Within(c.unscaledDeltaTime, 0, 1) || !Within(c.frameDeltaTime, 0, 1) ||
        !Within(c.time, 0, 1e9) || !Within(c.unscaledTime, 0, 1e9) ||
        !Within(c.fixedTime, 0, 1e9) || !Within(c.frameTime, 0, 1e9) || c.frameCount < 0 ||
        !std::isfinite(r.wallClockStart))
        return false;
    for (const auto& [name, value] : r.tuning)
        if (!Within(value, -1e6, 1e6)) return false;
    for (const RunFrame& f : r.frames) {
        // A stalled window can hand over a long frame; the engine caps what it simulates.
        if (!Within(f.dt, 0, 3600)) return false;
        for (const RunEvent& e : f.events) {
            switch (e.kind) {
                case RunEventKind::Tap:
                    if (e.value != 0 && e.value != 1) return false;
                    break;
                case RunEventKind::State:
                    // Relies on Idle and GameOver being the lowest and highest states.
                    if (e.value < static_cast<int>(GameState::Idle) ||
                        e.value > static_cast<int>(GameState::GameOver))
                        return false;
                    break;
                case RunEventKind::Revive:
                    break;
                case RunEventKind::Tuning:
                    if ((e.value != 0 && e.value != 1) || !Within(e.a, -1e6, 1e6) ||
                        !Within(e.b, -1e6, 1e6) || !Within(e.c, -1e6, 1e6))
                        return false;
                    break;
            }
        }
    }
    return true;
}

}  // namespace kolvant
