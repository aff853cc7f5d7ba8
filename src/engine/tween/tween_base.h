// Engine-internal: the tween state machine shared by value tweens, shakes and sequences.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace kolvant::detail {

// Tweens and their sequences' item lists come and go with every slide and fade: they live in
// pooled blocks.
template <class T>
using TweenAllocator = BlockAllocator<T>;

template <class T, class... Args>
std::shared_ptr<T> MakeTween(Args&&... args) {
    return MakePooled<T>(std::forward<Args>(args)...);
}

class TweenBase {
public:
    virtual ~TweenBase() = default;

    // Settings.
    float delay = 0;
    float duration = 0;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    bool autoKill = true;
    TweenHandle::Callback onUpdate, onComplete, onKill;
    std::shared_ptr<ObjectControl> target;  // liveness of the target; null: none
    const Object* targetId = nullptr;

    // State.
    float delayElapsed = 0;
    float elapsed = 0;  // past the delay, all loops
    bool started = false;
    bool playing = true;
    bool complete = false;
    bool killed = false;
    bool inSequence = false;
    bool completeFired = false;

    bool TargetAlive() const { return !targetId || (target && target->object); }
    float FullDuration() const;  // all loops; infinite when loops < 0
    int CurrentLoop() const;

    /// Advances by `dt` seconds of its clock (top-level tweens).
    void Advance(float dt);
    /// Places the tween at `localTime` seconds from its sequence slot (delay included).
    void GotoInSequence(float localTime);
    /// Back to the beginning, start values read again at the next start.
    virtual void Reset();
    void Kill(bool complete);

protected:
    /// Reads the start values; called once when the delay has passed.
    virtual void Startup() {}
    /// Sets the values for `loopTime` in [0, duration] of loop `loopIndex`.
    virtual void Apply(int loopIndex, float loopTime, bool backwards);

    /// Sets values from an eased fraction; value tweens override this.
    virtual void ApplyEased(float /*fraction*/) {}

    void Goto(float time, bool allowKill);
    void FireComplete();
};

template <class T>
class ValueTween final : public TweenBase {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T start{};
    T end{};

protected:
    void Startup() override { start = getter(); }
    void ApplyEased(float f) override { setter(start + (end - start) * f); }
};

/// Offsets from a rest value along precomputed waypoints (shakes and punches).
class WaypointTween final : public TweenBase {
public:
    std::function<Vector3()> getter;
    std::function<void(const Vector3&)> setter;
    std::function<std::vector<Vector3>()> makeWaypoints;
    Vector3 rest{};
    std::vector<Vector3> waypoints;

protected:
    void Startup() override;
    void Apply(int loopIndex, float loopTime, bool backwards) override;
};

class SequenceTween final : public TweenBase {
public:
    struct Item {
        float at = 0;
        std::shared_ptr<TweenBase> tween;  // or
        TweenHandle::Callback callback;
        bool fired = false;
    };
    std::vector<Item, TweenAllocator<Item>> items;
    float lastItemStart = 0;

    void Reset() override;
    void FinishLoop();

protected:
    void Apply(int loopIndex, float loopTime, bool backwards) override;

private:
    int appliedLoop_ = -1;
};

}  // namespace kolvant::detail
