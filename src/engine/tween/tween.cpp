/*
 * Builds tweens and sequences and drives them once per frame. Each factory fills a shared tween
 * with a getter, a setter, an end value and a duration, registers it with the current engine's
 * TweenSystem and returns a handle that shares ownership, so the fluent setters configure a tween
 * that is already registered. Placing a tween in a sequence marks it inSequence; from then on the
 * system skips it, drops its own reference, and the sequence's item list keeps it alive. Killing
 * only marks a tween here, and the list is swept at the end of AfterUpdate.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_system.h"

namespace kolvant {

using detail::SequenceTween;
using detail::TweenBase;
using detail::TweenSystem;
using detail::ValueTween;
using detail::WaypointTween;

// ---- handle ----

TweenHandle& TweenHandle::SetEase(Ease ease) {
    // An empty handle ignores the call and still returns itself, as in the other setters, so a
    // chain needs no null check.
    if (t_) t_->ease = ease;
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (t_) t_->delay = std::max(0.0f, seconds);
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (t_) {
        // Any negative count is stored as -1, the endless marker that SlotLength and Place test
        // for; 0 is raised to 1, so a tween runs at least one cycle.
        t_->loops = loops < 0 ? -1 : std::max(1, loops);
        t_->loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool unscaledTime) {
    if (t_) t_->unscaled = unscaledTime;
    return *this;
}
// There is one slot per callback kind: a second call replaces the earlier callback instead of
// adding to it.
TweenHandle& TweenHandle::OnUpdate(Callback callback) {
    if (t_) t_->onUpdate = std::move(callback);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(Callback callback) {
    if (t_) t_->onComplete = std::move(callback);
    return *this;
}
TweenHandle& TweenHandle::OnKill(Callback callback) {
    if (t_) t_->onKill = std::move(callback);
    return *this;
}
TweenHandle& TweenHandle::SetAutoKill(bool autoKill) {
    if (t_) t_->autoKill = autoKill;
    return *this;
}

void TweenHandle::Kill(bool complete) {
    if (t_) t_->Kill(complete);
}
void TweenHandle::Pause() {
    if (t_) t_->playing = false;
}
void TweenHandle::Play() {
    if (t_ && !t_->killed) t_->playing = true;
}
void TweenHandle::Restart() {
    // A killed tween can't be revived, because the system drops it in its next sweep. To restart a
    // tween after it has finished, turn auto-kill off beforehand.
    if (!t_ || t_->killed) return;
    t_->Reset();
    t_->playing = true;
}
bool TweenHandle::IsActive() const {
    return t_ && !t_->killed;
}
bool TweenHandle::IsPlaying() const {
    return IsActive() && t_->playing && !t_->complete;
}
bool TweenHandle::IsComplete() const {
    return t_ && t_->complete;
}

float TweenHandle::ElapsedPercentage(bool includeLoops) const {
    if (!t_) return 0;
    // A zero-length tween has no fraction to divide out, so it reads 0 until it completes and 1
    // afterwards.
    if (t_->duration <= 0) return t_->complete ? 1.0f : 0.0f;
    if (includeLoops) {
        float full = t_->FullDuration();
        // An endless tween has no finite whole to measure against, so the answer falls back to the
        // fraction of the current loop.
        if (std::isinf(full))
            includeLoops = false;
        else
            return std::clamp(t_->elapsed / full, 0.0f, 1.0f);
    }
    // Subtracts the loops already finished. With a duration of 2, 5 seconds elapsed and loop index
    // 2, loopTime is 1 and the result 0.5.
    float loopTime = t_->elapsed - static_cast<float>(t_->CurrentLoop()) * t_->duration;
    return std::clamp(loopTime / t_->duration, 0.0f, 1.0f);
}
float TweenHandle::Duration(bool includeLoops) const {
    if (!t_) return 0;
    return includeLoops ? t_->FullDuration() : t_->duration;
}
float TweenHandle::Elapsed(bool includeLoops) const {
    if (!t_) return 0;
    if (includeLoops) return t_->elapsed;
    return t_->elapsed - static_cast<float>(t_->CurrentLoop()) * t_->duration;
}

// ---- sequences ----

namespace {
// The cast is unchecked: a Sequence must wrap a SequenceTween. An empty handle gives null, which
// the callers test before use.
SequenceTween* AsSequence(const std::shared_ptr<TweenBase>& t) {
    return static_cast<SequenceTween*>(t.get());
}

// Time a tween takes up on a timeline: its delay plus all its loops. An endless tween counts as
// one loop, matching the single loop that Place leaves it with. A delay of 0.5 and a full duration
// of 2 take 2.5 seconds.
float SlotLength(const TweenBase& t) {
    float full = t.loops < 0 ? t.duration : t.FullDuration();
    return t.delay + std::max(0.0f, full);
}

// Puts a tween on the timeline at `at`. Empty handles and tweens that already belong to a sequence
// are ignored, so a tween has at most one parent. The slot is measured here, so set the child's
// delay and loops before placing it if the sequence's length is to include them.
void Place(SequenceTween& seq, float at, const TweenHandle& tween) {
    if (!tween.get() || tween.get()->inSequence) return;
    TweenBase& child = *tween.get();
    child.inSequence = true;
    if (child.loops < 0) child.loops = 1;  // an endless child would never let the sequence end
    seq.items.push_back({at, tween.get(), nullptr, false});
    // The length only grows when the new slot reaches past the end: in a 3 second sequence, a 1
    // second tween inserted at 1 leaves it at 3.
    seq.duration = std::max(seq.duration, at + SlotLength(child));
}
}  // namespace

Sequence& Sequence::Append(const TweenHandle& tween) {
    if (auto* s = AsSequence(get())) {
        // The start must be noted before Place extends the duration, because Join uses it.
        // Appending tweens of 1 and 2 seconds puts the second at 1; joining a 3 second tween then
        // also starts it at 1 and makes the whole 4 seconds long.
        s->lastItemStart = s->duration;
        Place(*s, s->duration, tween);
    }
    return *this;
}
Sequence& Sequence::Join(const TweenHandle& tween) {
    // lastItemStart stays as it is, so several joins in a row all start together.
    if (auto* s = AsSequence(get())) Place(*s, s->lastItemStart, tween);
    return *this;
}
Sequence& Sequence::Insert(float at, const TweenHandle& tween) {
    if (auto* s = AsSequence(get())) Place(*s, std::max(0.0f, at), tween);
    return *this;
}
Sequence& Sequence::Prepend(const TweenHandle& tween) {
    auto* s = AsSequence(get());
    // Repeats the checks Place makes, because the shift below happens first: a tween that Place
    // then refused would leave an empty gap at the front.
    if (!s || !tween.get() || tween.get()->inSequence) return *this;
    float shift = SlotLength(*tween.get());
    // Everything moves back by the new slot, lastItemStart included, so a later Join still lines
    // up with the same item. With a slot of 0.5, items at 0 and 1 move to 0.5 and 1.5.
    for (auto& item : s->items) item.at += shift;
    s->duration += shift;
    s->lastItemStart += shift;
    Place(*s, 0, tween);
    return *this;
}
Sequence& Sequence::AppendCallback(Callback callback) {
    // Uses the end as it is now. A callback takes no time, so neither the duration nor
    // lastItemStart changes, and a tween appended next starts at the same moment.
    return InsertCallback(get() ? get()->duration : 0, std::move(callback));
}
Sequence& Sequence::InsertCallback(float at, Callback callback) {
    if (auto* s = AsSequence(get()))
        s->items.push_back({std::max(0.0f, at), nullptr, std::move(callback), false});
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // A gap is just extra length with no item behind it. lastItemStart is untouched, so a Join
    // after the interval still starts with the last appended tween, not after the gap.
    if (auto* s = AsSequence(get())) s->duration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    auto* s = AsSequence(get());
    if (!s) return *this;
    seconds = std::max(0.0f, seconds);
    for (auto& item : s->items) item.at += seconds;
    s->duration += seconds;
    s->lastItemStart += seconds;
    return *this;
}

// ---- construction ----

namespace {

// Ties a tween to the object it drives. Without a target it can't be found by Kill or IsTweening,
// which compare targetId, and has to be ended through its handle or KillAll.
void SetTarget(TweenBase& t, Object* target) {
    if (!target) return;
    t.target = target->control();
    t.targetId = target;
}

// Common path of the value tweens. The getter is only stored here, not called, so the start value
// isn't read at creation. Negative durations become 0.
template <class T>
TweenHandle MakeValueTween(Object* target, std::function<T()> getter,
                           std::function<void(const T&)> setter, T end, float duration) {
    auto t = detail::MakeTween<ValueTween<T>>();
    SetTarget(*t, target);
    t->getter = std::move(getter);
    t->setter = std::move(setter);
    t->end = end;
    t->duration = std::max(0.0f, duration);
    // The system gets its own shared reference, so the tween keeps running even if the caller
    // discards the handle.
    TweenSystem::Get().Add(t);
    return TweenHandle(t);
}

}  // namespace

namespace Tweens {

TweenHandle To(Object* target, std::function<float()> g, std::function<void(const float&)> s,
               float e, float d) {
    return MakeValueTween<float>(target, std::move(g), std::move(s), e, d);
}
TweenHandle To(Object* target, std::function<Vector2()> g, std::function<void(const Vector2&)> s,
               Vector2 e, float d) {
    return MakeValueTween<Vector2>(target, std::move(g), std::move(s), e, d);
}
TweenHandle To(Object* target, std::function<Vector3()> g, std::function<void(const Vector3&)> s,
               Vector3 e, float d) {
    return MakeValueTween<Vector3>(target, std::move(g), std::move(s), e, d);
}
TweenHandle To(Object* target, std::function<Color()> g, std::function<void(const Color&)> s,
               Color e, float d) {
    return MakeValueTween<Color>(target, std::move(g), std::move(s), e, d);
}

TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue,
                  Object* target) {
    auto value = std::make_shared<float>(from);
    return MakeValueTween<float>(
        target, [value, from] { return *value = from; },
        [value, cb = std::move(onValue)](const float& v) {
            *value = v;
            if (cb) cb(v);
        },
        to, duration);
}

// A sequence with nothing but an interval and a callback at its end: a delay of 2 gives a length
// of 2 with the callback at 2. It has no target, so keep the handle to cancel it on its own.
TweenHandle DelayedCall(float delay, TweenHandle::Callback callback, bool unscaledTime) {
    Sequence s = NewSequence();
    s.AppendInterval(std::max(0.0f, delay)).AppendCallback(std::move(callback));
    s.SetUpdate(unscaledTime);
    return s;
}

Sequence NewSequence(Object* target) {
    auto t = detail::MakeTween<SequenceTween>();
    SetTarget(*t, target);
    // Linear keeps the timeline's pace even, so items come up at the times they were placed; each
    // child still applies its own ease.
    t->ease = Ease::Linear;
    TweenSystem::Get().Add(t);
    return Sequence(t);
}

int Kill(const Object* target, bool complete) {
    return TweenSystem::Get().Kill(target, complete);
}
void KillAll(bool complete) {
    TweenSystem::Get().KillAll(complete);
}
int PlayingCount() {
    return TweenSystem::Get().PlayingCount();
}
bool IsTweening(const Object* target) {
    return TweenSystem::Get().IsTweening(target);
}

}  // namespace Tweens

// ---- transform tweens ----

namespace {
using V3Get = std::function<Vector3()>;
using V3Set = std::function<void(const Vector3&)>;

TweenHandle TransformTween(Transform& t, V3Get g, V3Set s, Vector3 to, float d) {
    return MakeValueTween<Vector3>(&t, std::move(g), std::move(s), to, d);
}
}  // namespace

// The closures keep a raw pointer to the transform. It is also the tween's target, so AfterUpdate
// kills a tween it drives itself once the transform is gone, before the setter could run again.
TweenHandle DOMove(Transform& t, const Vector3& to, float d) {
    Transform* p = &t;
    return TransformTween(
        t, [p] { return p->position(); }, [p](const Vector3& v) { p->SetPosition(v); }, to, d);
}
TweenHandle DOMoveX(Transform& t, float to, float d) {
    Transform* p = &t;
    return Tweens::To(
        &t, [p] { return p->position().x; },
        [p](const float& x) {
            // The position is read afresh on every step and only x replaced, so a DOMoveY or other
            // code can change the remaining axes at the same time.
            Vector3 v = p->position();
            v.x = x;
            p->SetPosition(v);
        },
        to, d);
}
TweenHandle DOMoveY(Transform& t, float to, float d) {
    Transform* p = &t;
    return Tweens::To(
        &t, [p] { return p->position().y; },
        [p](const float& y) {
            Vector3 v = p->position();
            v.y = y;
            p->SetPosition(v);
        },
        to, d);
}
TweenHandle DOLocalMove(Transform& t, const Vector3& to, float d) {
    Transform* p = &t;
    return TransformTween(
        t, [p] { return p->localPosition(); }, [p](const Vector3& v) { p->SetLocalPosition(v); },
        to, d);
}
TweenHandle DOLocalMoveX(Transform& t, float to, float d) {
    Transform* p = &t;
    return Tweens::To(
        &t, [p] { return p->localPosition().x; },
        [p](const float& x) {
            // As in DOMoveX, the other axes are taken from the current local position, so tweens
            // on separate axes combine.
            Vector3 v = p->localPosition();
            v.x = x;
            p->SetLocalPosition(v);
        },
        to, d);
}
TweenHandle DOLocalMoveY(Transform& t, float to, float d) {
    Transform* p = &t;
    return Tweens::To(
        &t, [p] { return p->localPosition().y; },
        [p](const float& y) {
            Vector3 v = p->localPosition();
            v.y = y;
            p->SetLocalPosition(v);
        },
        to, d);
}
TweenHandle DOScale(Transform& t, const Vector3& to, float d) {
    Transform* p = &t;
    return TransformTween(
        t, [p] { return p->localScale(); }, [p](const Vector3& v) { p->SetLocalScale(v); }, to, d);
}
TweenHandle DOScale(Transform& t, float to, float d) {
    return DOScale(t, Vector3(to, to, to), d);
}
namespace {
// The start angles are read the short way round to the end angles, which the getter finds on
// its own tween: a pointer keeps the getter small enough for std::function to hold in place.
template <bool Local>
TweenHandle RotateTween(Transform& t, const Vector3& euler, float d) {
    Transform* p = &t;
    // The getter is left empty at first because it needs the tween's own address, known only once
    // the tween exists. It is set below before the handle is returned, so no update can run in
    // between.
    TweenHandle h = TransformTween(
        t, nullptr,
        [p](const Vector3& v) {
            if constexpr (Local)
                p->SetLocalEulerAngles(v);
            else
                p->SetEulerAngles(v);
        },
        euler, d);
    // The cast holds because TransformTween makes a ValueTween of Vector3. The getter keeps a
    // plain pointer: the tween owns the getter and so outlives it, while a shared pointer would
    // form a cycle and never be freed.
    auto* vt = static_cast<ValueTween<Vector3>*>(h.get().get());
    vt->getter = [p, vt] {
        Vector3 from = Local ? p->localEulerAngles() : p->eulerAngles();
        const Vector3& to = vt->end;
        // remainder yields a difference between -180 and 180. From 350 to 10 it is 20, so the
        // start becomes -10 and the turn covers 20 degrees instead of 340. For the same reason 0
        // to 360 gives no motion at all.
        for (int i = 0; i < 3; ++i) from[i] = to[i] - std::remainder(to[i] - from[i], 360.0f);
        return from;
    };
    return h;
}
}  // namespace

TweenHandle DOLocalRotate(Transform& t, const Vector3& euler, float d) {
    // Euler angles tween as numbers, the short way round for each axis.
    return RotateTween<true>(t, euler, d);
}
TweenHandle DORotate(Transform& t, const Vector3& euler, float d) {
    return RotateTween<false>(t, euler, d);
}

std::vector<Vector3> ShakeWaypoints(float duration, const Vector3& strength, int vibrato,
                                    float randomness, bool fadeOut) {
    // At least two points: one offset and the closing zero. A vibrato of 10 over 0.5 seconds gives
    // 5 points, of which 4 are offsets.
    int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    std::vector<Vector3> points;
    points.reserve(static_cast<size_t>(count));
    float angle = Random::Range(0.0f, 360.0f);
    for (int i = 0; i < count - 1; ++i) {
        // Fades in even steps: with 5 points the factors are 1, 0.8, 0.6 and 0.4, and the final
        // zero completes the run.
        float decay = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
        // Each move heads roughly opposite to the one before, off by up to `randomness` degrees
        // either way. At 0 the shake swings back and forth along one line; at 180 any direction
        // can follow.
        if (i > 0) angle = angle - 180.0f + Random::Range(-randomness, randomness);
        float rad = angle * Mathf::Deg2Rad;
        float zSign = Random::value() < 0.5f ? -1.0f : 1.0f;
        Vector3 dir(std::cos(rad), std::sin(rad), zSign * 0.5f);
        points.push_back(dir * strength * decay);
    }
    // The zero offset brings the shaken value back to its rest pose.
    points.emplace_back(0.0f);
    return points;
}

namespace {
// Registers a tween that follows a list of offsets. `make` is stored rather than called, so no
// points are drawn at this moment.
TweenHandle Waypoints(Transform& t, V3Get g, V3Set s, float duration,
                      std::function<std::vector<Vector3>()> make) {
    auto w = detail::MakeTween<WaypointTween>();
    SetTarget(*w, &t);
    w->getter = std::move(g);
    w->setter = std::move(s);
    w->makeWaypoints = std::move(make);
    w->duration = std::max(0.0f, duration);
    w->ease = Ease::Linear;
    TweenSystem::Get().Add(w);
    return TweenHandle(w);
}
}  // namespace

TweenHandle DOShakePosition(Transform& t, float duration, const Vector3& strength, int vibrato,
                            float randomness, bool fadeOut) {
    Transform* p = &t;
    return Waypoints(
        t, [p] { return p->localPosition(); }, [p](const Vector3& v) { p->SetLocalPosition(v); },
        duration, [=] { return ShakeWaypoints(duration, strength, vibrato, randomness, fadeOut); });
}
TweenHandle DOShakeRotation(Transform& t, float duration, const Vector3& strength, int vibrato,
                            float randomness, bool fadeOut) {
    Transform* p = &t;
    return Waypoints(
        t, [p] { return p->localEulerAngles(); },
        [p](const Vector3& v) { p->SetLocalEulerAngles(v); }, duration,
        [=] { return ShakeWaypoints(duration, strength, vibrato, randomness, fadeOut); });
}
TweenHandle DOShakeScale(Transform& t, float duration, const Vector3& strength, int vibrato,
                         float randomness, bool fadeOut) {
    Transform* p = &t;
    return Waypoints(
        t, [p] { return p->localScale(); }, [p](const Vector3& v) { p->SetLocalScale(v); },
        duration, [=] { return ShakeWaypoints(duration, strength, vibrato, randomness, fadeOut); });
}
TweenHandle DOPunchScale(Transform& t, const Vector3& punch, float duration, int vibrato,
                         float elasticity) {
    Transform* p = &t;
    return Waypoints(
        t, [p] { return p->localScale(); }, [p](const Vector3& v) { p->SetLocalScale(v); },
        duration,
        [=] {
            int count =
                std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
            std::vector<Vector3> points;
            for (int i = 0; i < count - 1; ++i) {
                float decay = 1.0f - static_cast<float>(i) / static_cast<float>(count);
                // Even points push outwards, odd ones swing the other way, scaled by elasticity;
                // at 0 the odd points only return to rest. A punch of 0.2 with vibrato 10 over 0.5
                // seconds and elasticity 1 gives 0.2, -0.16, 0.12, -0.08 and 0.
                float sign = (i % 2 == 0) ? 1.0f : -std::clamp(elasticity, 0.0f, 1.0f);
                points.push_back(punch * decay * sign);
            }
            points.emplace_back(0.0f);
            return points;
        });
}

// ---- the system ----

namespace detail {

// The system belongs to the current engine and is created on first use, so nothing has to register
// it beforehand.
TweenSystem& TweenSystem::Get() {
    Engine& engine = Engine::Current();
    if (auto* s = engine.GetSystem<TweenSystem>()) return *s;
    return engine.AddSystem<TweenSystem>();
}

void TweenSystem::Add(std::shared_ptr<TweenBase> tween) {
    tweens_.push_back(std::move(tween));
}

void TweenSystem::AfterUpdate() {
    const Clock& clock = Engine::Current().clock();
    updating_ = true;
    // The count is fixed before the loop: callbacks may add tweens, and those wait for the next
    // frame. Access is by index because an added tween can reallocate the vector, and nothing is
    // erased until the loop ends.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenBase& t = *tweens_[i];
        if (t.killed || t.inSequence) continue;
        if (!t.TargetAlive()) {
            // Killed without completing, as completing would set end values on an object that no
            // longer exists.
            t.Kill(false);
            continue;
        }
        t.Advance(t.unscaled ? clock.unscaledDeltaTime : clock.deltaTime);
    }
    updating_ = false;
    // Tweens placed in a sequence leave the list here too, since the sequence's items hold them.
    // Finished tweens that weren't killed stay and can be restarted.
    std::erase_if(tweens_, [](const auto& t) { return t->killed || t->inSequence; });
}

// Matches only tweens the system drives itself. A child of a sequence isn't found by its own
// target; end the sequence instead.
int TweenSystem::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    int killed = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        // Kill can run callbacks that add tweens and reallocate the vector, so a copy of the
        // pointer keeps this one alive throughout. The size is read again on each pass, so tweens
        // added that way are checked as well.
        auto t = tweens_[i];
        if (!t->killed && !t->inSequence && t->targetId == target) {
            t->Kill(complete);
            ++killed;
        }
    }
    return killed;
}

void TweenSystem::KillAll(bool complete) {
    for (size_t i = 0; i < tweens_.size(); ++i) {
        auto t = tweens_[i];
        if (!t->killed && !t->inSequence) t->Kill(complete);
    }
}

int TweenSystem::PlayingCount() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) {
        // Killed and placed tweens can linger in the list until the next sweep, so they are
        // filtered out here.
        return !t->killed && !t->inSequence && t->playing && !t->complete;
    }));
}

// A paused tween doesn't count, nor does one placed in a sequence, even while that sequence is
// moving the target.
bool TweenSystem::IsTweening(const Object* target) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const auto& t) {
        return !t->killed && !t->inSequence && t->targetId == target && t->playing;
    });
}

}  // namespace detail
}  // namespace kolvant
