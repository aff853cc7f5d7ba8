/*
 * Plays tweens: a clock step or a sequence position becomes a loop and a time within it, and from
 * those the values set on the target. Advance() drives a tween by its own clock and may auto-kill
 * it at the end, while GotoInSequence() places a sequence's child without auto-killing it. Both
 * run Startup() before the first placement and meet in Goto(), which calls the virtual Apply(),
 * then onUpdate and completion. A sequence is itself a tween whose Apply() places its items, so
 * the same started, complete and killed flags steer parent and children.
 */
#include "engine/tween/tween_base.h"

#include <cmath>
#include <limits>

#include "engine/core/time.h"

namespace kolvant::detail {

// A loop count of 0 plays once: duration 2 gives 2 for loops 0 or 1, and 6 for loops 3.
float TweenBase::FullDuration() const {
    if (loops < 0) return std::numeric_limits<float>::infinity();
    return duration * static_cast<float>(std::max(1, loops));
}

int TweenBase::CurrentLoop() const {
    if (duration <= 0) return 0;
    int loop = static_cast<int>(std::floor(elapsed / duration));
    // At the very end the division counts one loop too many: duration 2, loops 3 and elapsed 6
    // give 3, held to 2.
    if (loops > 0) loop = std::min(loop, loops - 1);
    return loop;
}

void TweenBase::Advance(float dt) {
    if (killed || !playing || complete) return;
    if (delayElapsed < delay) {
        delayElapsed += dt;
        if (delayElapsed < delay - static_cast<float>(kTimeEpsilon)) return;
        // Only time past the delay is played: delay 0.5, delayElapsed 0.4 and dt 0.25 leave 0.15.
        // Within the epsilon the remainder can be slightly negative, which Goto() clamps to 0.
        dt = delayElapsed - delay;
        delayElapsed = delay;
    }
    if (!started) {
        started = true;
        Startup();
    }
    Goto(elapsed + dt, true);
}

void TweenBase::GotoInSequence(float localTime) {
    if (killed) return;
    if (localTime < delay) {
        // A completed child is not rewound here, so a caller that wants it back at its start must
        // clear complete first.
        if (started && !complete) Goto(0, false);
        return;
    }
    if (!started) {
        started = true;
        Startup();
    }
    float t = localTime - delay;
    if (loops >= 0) t = std::min(t, FullDuration());
    Goto(t, false);
}

void TweenBase::Goto(float time, bool allowKill) {
    elapsed = std::max(0.0f, time);
    bool finished = false;
    if (duration <= 0) {
        finished = true;
        // The base Apply() turns a zero duration into fraction 1, so the end values are set at
        // once, even with endless loops.
        Apply(0, 0, false);
    } else {
        float full = FullDuration();
        int loopIndex;
        float loopTime;
        // Pins the end to the last loop at full time. For duration 2, loops 3 and elapsed 6, plain
        // division would give loop 3 at time 0, the start values; this gives loop 2 at time 2.
        if (loops >= 0 && elapsed >= full - static_cast<float>(kTimeEpsilon)) {
            elapsed = full;
            loopIndex = std::max(1, loops) - 1;
            loopTime = duration;
            finished = true;
        } else {
            loopIndex = static_cast<int>(std::floor(elapsed / duration));
            loopTime = elapsed - static_cast<float>(loopIndex) * duration;
        }
        bool backwards = loopType == LoopType::Yoyo && (loopIndex % 2) == 1;
        Apply(loopIndex, loopTime, backwards);
    }
    if (onUpdate) onUpdate();
    // onUpdate may have killed the tween, and then completion is not reported.
    if (finished && !killed) {
        complete = true;
        FireComplete();
        if (allowKill && autoKill) Kill(false);
    }
}

void TweenBase::Apply(int /*loopIndex*/, float loopTime, bool backwards) {
    float t = duration <= 0 ? 1.0f : loopTime / duration;
    // Flipped before easing, so the way back retraces the forward curve.
    if (backwards) t = 1.0f - t;
    ApplyEased(Evaluate(ease, t));
}

void TweenBase::FireComplete() {
    if (completeFired) return;
    completeFired = true;
    if (onComplete) onComplete();
}

// Leaves killed and playing as they are, so a killed tween stays dead.
void TweenBase::Reset() {
    delayElapsed = 0;
    elapsed = 0;
    started = false;
    complete = false;
    completeFired = false;
}

void TweenBase::Kill(bool completeIt) {
    if (killed) return;
    if (completeIt && !complete && TargetAlive()) {
        if (!started) {
            started = true;
            Startup();
        }
        // The full duration is infinite here, so Goto() has no end to go to.
        if (loops < 0) {
            // Forever: finish the current loop's end state.
            Apply(CurrentLoop(), duration, loopType == LoopType::Yoyo && CurrentLoop() % 2 == 1);
            if (onUpdate) onUpdate();
            complete = true;
            FireComplete();
        } else {
            Goto(FullDuration(), false);
        }
    }
    killed = true;
    playing = false;
    // With killed already set and the callback moved out, a nested Kill() from inside it returns
    // at once.
    if (onKill) {
        auto callback = std::move(onKill);
        onKill = nullptr;
        callback();
    }
}

void WaypointTween::Startup() {
    rest = getter();
    waypoints = makeWaypoints();
}

void WaypointTween::Apply(int /*loopIndex*/, float loopTime, bool backwards) {
    float t = duration <= 0 ? 1.0f : loopTime / duration;
    if (backwards) t = 1.0f - t;
    // The end lands exactly on rest, whatever the last waypoint is.
    if (waypoints.empty() || t >= 1.0f) {
        setter(rest);
        return;
    }
    // Segments from rest to the first waypoint, then between waypoints.
    float scaled = t * static_cast<float>(waypoints.size());
    // With 4 waypoints, t 0.625 scales to 2.5: segment 2, half way from waypoints[1] to
    // waypoints[2].
    size_t i = static_cast<size_t>(scaled);
    float f = scaled - static_cast<float>(i);
    Vector3 from = i == 0 ? Vector3(0) : waypoints[i - 1];
    Vector3 to = waypoints[std::min(i, waypoints.size() - 1)];
    setter(rest + from + (to - from) * f);
}

void SequenceTween::Reset() {
    TweenBase::Reset();
    // With -1 the next Apply() sees no loop change and so does not finish a loop that never ran.
    appliedLoop_ = -1;
    for (Item& item : items) {
        item.fired = false;
        if (item.tween) item.tween->Reset();
    }
}

void SequenceTween::FinishLoop() {
    for (Item& item : items) {
        if (item.callback && !item.fired) {
            item.fired = true;
            item.callback();
        } else if (item.tween && item.tween->TargetAlive()) {
            item.tween->GotoInSequence(item.tween->delay + item.tween->FullDuration());
        }
        // A callback just run may have killed this sequence; the remaining items are then left
        // alone.
        if (killed) return;
    }
}

void SequenceTween::Apply(int loopIndex, float loopTime, bool backwards) {
    if (appliedLoop_ >= 0 && loopIndex != appliedLoop_) {
        if (loopType == LoopType::Restart) {
            // A new loop: the last one ends first, then everything is rewound, latest first,
            // so the start values left standing are those of the earliest tweens.
            FinishLoop();
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                it->fired = false;
                if (it->tween && it->tween->started) {
                    // Cleared before the rewind, because GotoInSequence() skips a completed tween
                    // that has a delay, and the new loop passes over completed ones.
                    it->tween->complete = false;
                    it->tween->completeFired = false;
                    it->tween->GotoInSequence(0);
                }
            }
        } else {
            // Yoyo turned round: every tween plays again in the new direction.
            for (Item& item : items)
                if (item.tween) item.tween->complete = false;
        }
    }
    appliedLoop_ = loopIndex;
    float position = backwards ? duration - loopTime : loopTime;
    // Forwards, items play in order and a finished tween is left alone; backwards, in reverse
    // order, and a tween passed over is rewound to its start once.
    const size_t n = items.size();
    for (size_t k = 0; k < n && !killed; ++k) {
        Item& item = items[backwards ? n - 1 - k : k];
        if (item.callback) {
            // Callbacks fire on forward passes only, once until fired is cleared.
            if (!item.fired && !backwards && position >= item.at) {
                item.fired = true;
                item.callback();
            }
            continue;
        }
        // An item without a callback must hold a tween; it is dereferenced unchecked.
        TweenBase& child = *item.tween;
        if (!child.TargetAlive()) continue;
        float local = position - item.at;
        if (local >= 0) {
            if (backwards || !child.complete) child.GotoInSequence(local);
        } else if (backwards && child.started && child.elapsed > 0) {
            child.GotoInSequence(0);
        }
    }
}

}  // namespace kolvant::detail
