// Tweens: values driven from their current value to a target over time, with eases, delays,
// loops and callbacks; sequences that place tweens on a timeline. Tweens advance once per frame
// after Update, in game time unless SetUpdate(true) asks for real time. A tween whose target
// object is destroyed is killed silently.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/pooled_function.h"
#include "engine/tween/ease.h"

namespace kolvant {

class Transform;

enum class LoopType { Restart, Yoyo };

namespace detail {
class TweenBase;
}

/// A handle to a tween or sequence; the fluent setters return the handle itself. Handles to
/// finished tweens stay valid and report IsActive() == false.
class TweenHandle {
public:
    /// A tween's callbacks live in pooled blocks: they come and go with every tween.
    using Callback = PooledFunction<void()>;

    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<detail::TweenBase> t) : t_(std::move(t)) {}

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    /// `loops` complete cycles; -1 repeats forever.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    /// true: advance in real time, unaffected by the time scale.
    TweenHandle& SetUpdate(bool unscaledTime);
    /// Runs after every advance (the value is already set).
    TweenHandle& OnUpdate(Callback callback);
    /// Runs once when the last loop ends (or on Kill(true) / Complete()).
    TweenHandle& OnComplete(Callback callback);
    /// Runs once when the tween ends for any reason.
    TweenHandle& OnKill(Callback callback);
    /// Keeps a finished tween around so it can be restarted.
    TweenHandle& SetAutoKill(bool autoKill);

    /// Ends the tween; with `complete` the values jump to their ends and OnComplete runs.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();
    /// From the start (after its delay), the start values captured afresh.
    void Restart();

    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    /// Fraction of the whole (all loops) or of the current loop; readable inside OnUpdate.
    float ElapsedPercentage(bool includeLoops = true) const;
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;

    explicit operator bool() const { return t_ != nullptr; }
    const std::shared_ptr<detail::TweenBase>& get() const { return t_; }

private:
    std::shared_ptr<detail::TweenBase> t_;
};

/// A timeline of tweens, callbacks and intervals. A tween placed in a sequence is driven by it.
class Sequence : public TweenHandle {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::TweenBase> t) : TweenHandle(std::move(t)) {}

    /// After everything placed so far.
    Sequence& Append(const TweenHandle& tween);
    /// At the start of the last appended (or joined) item.
    Sequence& Join(const TweenHandle& tween);
    Sequence& Insert(float atPosition, const TweenHandle& tween);
    Sequence& Prepend(const TweenHandle& tween);
    Sequence& AppendCallback(Callback callback);
    Sequence& InsertCallback(float atPosition, Callback callback);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
};

namespace Tweens {

/// Drives a value from its current value (read when the tween starts) to `endValue`.
TweenHandle To(Object* target, std::function<float()> getter,
               std::function<void(const float&)> setter, float endValue, float duration);
TweenHandle To(Object* target, std::function<Vector2()> getter,
               std::function<void(const Vector2&)> setter, Vector2 endValue, float duration);
TweenHandle To(Object* target, std::function<Vector3()> getter,
               std::function<void(const Vector3&)> setter, Vector3 endValue, float duration);
TweenHandle To(Object* target, std::function<Color()> getter,
               std::function<void(const Color&)> setter, Color endValue, float duration);

/// A float from `from` to `to`, handed to `onValue` on every advance.
TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue,
                  Object* target = nullptr);
/// Calls `callback` after `delay` seconds (game time unless unscaledTime).
TweenHandle DelayedCall(float delay, TweenHandle::Callback callback, bool unscaledTime = false);
Sequence NewSequence(Object* target = nullptr);

/// Kills every tween of `target`; returns how many.
int Kill(const Object* target, bool complete = false);
inline int Complete(const Object* target) {
    return Kill(target, true);
}
void KillAll(bool complete = false);
int PlayingCount();
bool IsTweening(const Object* target);

}  // namespace Tweens

// Transform tweens; their target is the transform.
TweenHandle DOMove(Transform& t, const Vector3& to, float duration);
TweenHandle DOMoveX(Transform& t, float to, float duration);
TweenHandle DOMoveY(Transform& t, float to, float duration);
TweenHandle DOLocalMove(Transform& t, const Vector3& to, float duration);
TweenHandle DOLocalMoveX(Transform& t, float to, float duration);
TweenHandle DOLocalMoveY(Transform& t, float to, float duration);
TweenHandle DOScale(Transform& t, const Vector3& to, float duration);
TweenHandle DOScale(Transform& t, float to, float duration);
TweenHandle DOLocalRotate(Transform& t, const Vector3& eulerDegrees, float duration);
TweenHandle DORotate(Transform& t, const Vector3& eulerDegrees, float duration);
/// Shakes the local position around where it started and returns there at the end:
/// `vibrato` moves per second, `randomness` in degrees (0-180) of direction change.
TweenHandle DOShakePosition(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                            float randomness = 90, bool fadeOut = true);
TweenHandle DOShakeRotation(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                            float randomness = 90, bool fadeOut = true);
TweenHandle DOShakeScale(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
/// Punches the scale by `punch` and springs back to where it was.
TweenHandle DOPunchScale(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                         float elasticity = 1);

/// Shake offsets for a shake of `duration`: one per move, each relative to the rest pose,
/// the last one zero. Exposed for the camera noise and UI shakes.
std::vector<Vector3> ShakeWaypoints(float duration, const Vector3& strength, int vibrato,
                                    float randomness, bool fadeOut);

}  // namespace kolvant
