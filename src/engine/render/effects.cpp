// Trails, particles and the animator: the parts of drawing that move on their own.
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/animator.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"

namespace kolvant {

// --- TrailRenderer -------------------------------------------------------------------------

void TrailRenderer::OnEnable() {
    MarkEnabled();
    // Being on this list is what lets DrawList::Gather find the trail. OnDisable takes it off but
    // leaves the points in place.
    RenderRegistry::Add(RenderRegistry::Get().trails, this);
}
void TrailRenderer::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().trails, this);
}

// Points run from oldest to newest, and while hasHead_ is set the last one is the head that moves
// with the object.
void TrailRenderer::LateUpdate() {
    const double now = Time::timeAsDouble();
    std::erase_if(points_, [&](const Point& p) { return now - p.time > time; });
    // The head is the newest point and so expires last. If even it is gone, the flag must fall
    // too, or points_.back() below would be called on an empty list.
    if (points_.empty()) hasHead_ = false;
    if (!emitting) {
        hasHead_ = false;  // the head stays behind as an ordinary point and fades with the rest
        return;
    }
    const Vector3 pos = transform().position();
    // A new stretch needs a fixed point and a head, both starting at the object. If a leftover
    // point already lies exactly there, it serves as the fixed one and only the head is added.
    if (!hasHead_) {
        if (points_.empty() || glm::length(pos - points_.back().position) > 0)
            points_.push_back({pos, now});
        points_.push_back({pos, now});
        hasHead_ = true;
        return;
    }
    // The last point follows the object; it is left in place once it is far enough from
    // the point before it, and a new head takes over.
    points_.back() = {pos, now};
    // With minVertexDistance 0.1, the head moves freely at 0.04 and 0.08 from the point before it;
    // at 0.12 it is fixed there and a new head starts on the same spot.
    if (points_.size() >= 2 &&
        glm::length(pos - points_[points_.size() - 2].position) >= minVertexDistance)
        points_.push_back({pos, now});
}

// --- ParticleSystem ------------------------------------------------------------------------

namespace {
// FNV-1a over the names and indices on the way up.
uint32_t Fold(uint32_t h, std::string_view bytes) {
    // The cast keeps the hash the same whether char is signed or not.
    for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}
uint32_t Fold(uint32_t h, uint32_t n) {
    // Bytes go in from the lowest up by shifting, so the byte order of the machine does not
    // matter: 0x0102 feeds 02, 01, 00, 00.
    for (int i = 0; i < 4; ++i) h = (h ^ ((n >> (8 * i)) & 0xFFu)) * 16777619u;
    return h;
}

// Which of the objects of its name this one is among its siblings: an object of another name
// added beside it leaves the count alone.
uint32_t IndexAmongNamesakes(const GameObject& object) {
    uint32_t index = 0;
    // Returns false at the object itself, which ends the walk, so only namesakes before it count.
    // Among Spark, Smoke, Spark the last gets 1. An object with neither parent nor scene gets 0.
    auto count = [&](const GameObject& sibling) {
        if (&sibling == &object) return false;
        if (sibling.name() == object.name()) ++index;
        return true;
    };
    if (const Transform* parent = object.transform().parent()) {
        for (const Transform* sibling : parent->children())
            if (!count(sibling->gameObject())) break;
    } else if (const Scene* scene = object.scene()) {
        for (const auto& root : scene->roots())
            if (!count(*root)) break;
    }
    return index;
}
}  // namespace

// The same place in the scene gives the same seed on every run. Renaming or reparenting the
// object, or one above it, changes the seed and with it the particles.
uint32_t ParticleSystem::SeedFromPath() const {
    // Folded from the object up, with which of its kind it is on the object last.
    uint32_t h = 2166136261u;
    for (const GameObject* o = &gameObject(); o; o = o->Parent()) {
        h = Fold(h, o->name());
        h = Fold(h, IndexAmongNamesakes(*o));
    }
    // Two systems on one object share the whole path; their 0 and 1 here keep them from emitting
    // identical particles.
    uint32_t own = 0;
    for (const auto& c : gameObject().components()) {
        if (c.get() == this) break;
        if (dynamic_cast<const ParticleSystem*>(c.get())) ++own;
    }
    return Fold(h, own);
}

void ParticleSystem::ReserveRoom() {
    // Room for all the system may hold, taken once before play, so emitting never allocates.
    const size_t room = static_cast<size_t>(std::max(main.maxParticles, 0));
    if (particles_.capacity() < room) particles_.reserve(room);
    if (looks_.capacity() < room) looks_.reserve(room);
}

void ParticleSystem::Awake() {
    ReserveRoom();
}

void ParticleSystem::OnEnable() {
    MarkEnabled();
    ReserveRoom();
    RenderRegistry::Add(RenderRegistry::Get().particles, this);
    // Checked on every enable, not just the first. A system disabled while playing is still marked
    // as playing, so it goes on from where it was.
    if (main.playOnAwake && !playing_) Play();
}
void ParticleSystem::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().particles, this);
}

float ParticleSystem::Random01() {
    // Seeded from where the system sits in its scene, not from a global counter, so its
    // particles stay the same when unrelated objects come or go; the game's generator is
    // left alone, as particles never feed the simulation.
    if (!seeded_) SetRandomSeed(SeedFromPath());
    // xorshift32: cheap, and independent of the engine's shared generator.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1. The
    // state must not be zero, since shifts and xors turn zero into zero again.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// Does nothing while the system is still emitting. After a stop it restarts the clock and the
// bursts, and particles still alive stay.
void ParticleSystem::Play() {
    if (playing_ && !stopped_) return;
    playing_ = true;
    stopped_ = false;
    playTime_ = 0;
    emitAccumulator_ = 0;
    nextBurst_ = 0;
}

// Ends emission only: living particles move on, and playing_ stays true until Simulate finds the
// last one gone. With none left it falls at once.
void ParticleSystem::Stop(bool clear) {
    stopped_ = true;
    if (clear) Clear();
    if (particles_.empty()) playing_ = false;
}

// Whatever exceeds maxParticles is dropped, not saved for later: with 95 of 100 alive, Emit(10)
// adds 5. The Random01 calls come in a fixed order, and changing it changes the particles a seed
// yields.
void ParticleSystem::Emit(int count) {
    const Vector3 origin = transform().position();
    const Vector3 up = transform().up();
    const float baseAngle = std::atan2(up.y, up.x);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < main.maxParticles; ++i) {
        const float spread = shape.angle * Mathf::Deg2Rad;
        // Centered on the object's up direction: with up at 90 degrees and shape.angle 30,
        // particles leave between 60 and 120 degrees.
        const float a = baseAngle + (Random01() * 2 - 1) * spread;
        // The root spreads particles evenly over the disc. Half the radius holds a quarter of the
        // area, and a draw of 0.25 gives just half the radius; without the root they would crowd
        // at the center.
        const float r = shape.radius * std::sqrt(Random01());
        const float ra = Random01() * 2 * Mathf::PI;
        Particle p;
        p.position = (main.worldSpace ? origin : Vector3(0)) +
                     Vector3(std::cos(ra) * r, std::sin(ra) * r, 0);
        p.velocity = Vector3(std::cos(a), std::sin(a), 0) * Pick(main.startSpeed);
        Look look;
        look.color = main.startColor;
        look.size = Pick(main.startSize);
        p.age = 0;
        // The floor keeps a start lifetime of zero or less from giving a particle no life at all.
        p.lifetime = std::max(0.01f, Pick(main.startLifetime));
        particles_.push_back(p);
        // Both lists must grow and shrink together, since particle i takes its color and size from
        // looks_[i].
        looks_.push_back(look);
    }
}

// Living particles are moved before new ones are emitted, so a new particle is first aged and
// moved by the next call.
void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // One pass: each particle ages, moves, and the living ones close up behind the dead.
    const float fall = 9.81f * main.gravityModifier * dt;
    size_t kept = 0;
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity.y -= fall;
        p.position += p.velocity * dt;
        // If B of A, B, C, D dies, C moves to slot 1 and D to slot 2, and the lists are cut to 3.
        // The order of the survivors is kept.
        if (kept != i) {
            particles_[kept] = p;
            looks_[kept] = looks_[i];
        }
        ++kept;
    }
    particles_.resize(kept);
    looks_.resize(kept);
    if (playing_ && !stopped_) {
        const float before = playTime_;
        playTime_ += dt;
        if (emission.enabled) {
            // Bursts have to be listed by time, as the loop stops at the first one still to come.
            // A long step can fire several, and nextBurst_ keeps each from firing twice in a
            // cycle.
            for (; nextBurst_ < emission.bursts.size(); ++nextBurst_) {
                if (emission.bursts[nextBurst_].time > playTime_) break;
                Emit(emission.bursts[nextBurst_].count);
            }
            // Carries the fraction between calls: at 10 per second and steps of 0.016, each adds
            // 0.16, so the seventh reaches 1.12, emits one and leaves 0.12.
            emitAccumulator_ += emission.rateOverTime * dt;
            const int n = static_cast<int>(emitAccumulator_);
            if (n > 0) {
                Emit(n);
                emitAccumulator_ -= static_cast<float>(n);
            }
        }
        if (playTime_ >= main.duration && before < main.duration + dt) {
            if (main.loop) {
                // The overshoot is kept so that loops do not drift: 5.01 with a duration of 5 goes
                // on from 0.01.
                playTime_ -= main.duration;
                nextBurst_ = 0;
            } else {
                stopped_ = true;
            }
        }
    }
    if (stopped_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::LateUpdate() {
    Simulate(Time::deltaTime());
}

// --- Animator ------------------------------------------------------------------------------

float AnimationTrack::Evaluate(float t) const {
    // Keys must be sorted by time. Outside them the nearest end value holds; a track without keys
    // gives 0.
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Keyframe& a = keys[i - 1];
            const Keyframe& b = keys[i];
            const float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1;
            // A quarter of the way becomes 0.0625 * 2.5 = 0.15625, so between values 0 and 10 the
            // result is 1.5625.
            u = u * u * (3 - 2 * u);  // smooth in and out between keys
            return a.value + (b.value - a.value) * u;
        }
    }
    return keys.back().value;
}

namespace {
// Looks up one name per level: "Body/Arm" finds Body, then Arm below it. An empty path is the root
// itself, and a missing level gives null.
Transform* FindPath(Transform& root, const std::string& path) {
    if (path.empty()) return &root;
    Transform* t = &root;
    size_t start = 0;
    while (t && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        t = t->Find(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return t;
}

// The sprite's alpha is taken before the text's; an object with neither counts as opaque.
float GetAlpha(GameObject& o) {
    if (auto* s = o.GetComponent<SpriteRenderer>()) return s->color.a;
    if (auto* t = o.GetComponent<Text>()) return t->color.a;
    return 1;
}
void SetAlpha(GameObject& o, float a) {
    if (auto* s = o.GetComponent<SpriteRenderer>()) s->color.a = a;
    if (auto* t = o.GetComponent<Text>()) t->color.a = a;
}
}  // namespace

void Animator::AddState(AnimationClip clip) {
    states_.push_back(std::move(clip));
    // The first state added becomes current. It is also the one Advance falls back to when another
    // ends.
    if (current_ < 0) current_ = 0;
    if (awake_) CaptureRest();  // states added after Awake still need their rest pose
}

void Animator::AddTrigger(const std::string& trigger, const std::string& state) {
    triggers_.emplace_back(trigger, state);
}

// Only queues the trigger; the switch happens in a later Advance. An unknown name is ignored and
// logged once, however often it is set.
void Animator::SetTrigger(const std::string& trigger) {
    for (const auto& [name, state] : triggers_)
        if (name == trigger) {
            pending_.push_back(trigger);
            return;
        }
    if (std::find(warned_.begin(), warned_.end(), trigger) == warned_.end()) {
        warned_.push_back(trigger);
        Log::Warning("Animator has no trigger named {}", trigger);
    }
}

void Animator::ResetTrigger(const std::string& trigger) {
    std::erase(pending_, trigger);
}

bool Animator::HasState(const std::string& state) const {
    for (const auto& s : states_)
        if (s.name == state) return true;
    return false;
}

// Restarts the state even if it is already current, and writes its first pose at once. An unknown
// name changes nothing.
void Animator::Play(const std::string& state) {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == state) {
            current_ = static_cast<int>(i);
            time_ = 0;
            Apply();
            return;
        }
}

const std::string& Animator::currentState() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return current_ >= 0 ? states_[static_cast<size_t>(current_)].name : none;
}

float Animator::normalizedTime() const {
    if (current_ < 0) return 0;
    const float len = states_[static_cast<size_t>(current_)].length;
    return len > 0 ? time_ / len : 1;
}

void Animator::CaptureRest() {
    for (const auto& clip : states_)
        for (const auto& track : clip.tracks) {
            bool known = false;
            // A path is captured once and never again. Capturing it after a clip has moved the
            // object would make the animated pose the rest pose, and offsets would pile up.
            for (const auto& r : rest_) known = known || r.path == track.path;
            if (known) continue;
            if (Transform* t = FindPath(transform(), track.path))
                rest_.push_back({track.path, t->localPosition(), t->localEulerAngles(),
                                 t->localScale(), GetAlpha(t->gameObject())});
        }
}

void Animator::Awake() {
    awake_ = true;
    CaptureRest();
}

void Animator::OnDisable() {
    // Triggers set before disabling must not fire on the next enable. The current state and its
    // time are kept.
    pending_.clear();
}

void Animator::Advance(float dt) {
    if (current_ < 0) return;
    if (!pending_.empty()) {
        // Copied, since erasing the front destroys the string. One trigger is taken per call, so
        // two queued ones need two calls.
        const std::string trigger = pending_.front();
        pending_.erase(pending_.begin());
        for (const auto& [name, state] : triggers_)
            if (name == trigger) {
                Play(state);
                break;
            }
    }
    AnimationClip& clip = states_[static_cast<size_t>(current_)];
    const float before = time_;
    time_ += dt * speed;
    // Events between the previous and this time fire once each, in order.
    const int clipIndex = current_;
    // The step excludes its start and includes its end: an event at 0.5 fires in the step from 0.4
    // to 0.5, and not again in the one from 0.5 to 0.6.
    for (const auto& e : clip.events)
        if (e.time > before && e.time <= time_ && e.callback) {
            e.callback();
            // Play has already reset time_ and applied the new pose; going on would judge the new
            // state's time by the old clip's length.
            if (current_ != clipIndex) return;  // a callback switched state
        }
    if (time_ >= clip.length) {
        // The remainder carries over, so 2.3 in a clip of length 2 becomes 0.3. The length check
        // avoids a remainder by zero.
        if (clip.loop && clip.length > 0) {
            time_ = std::fmod(time_, clip.length);
        } else if (current_ != 0) {
            // The final pose is written before falling back to state 0, because Apply touches only
            // what the current clip animates: whatever state 0 leaves alone stays at this clip's
            // end values.
            time_ = clip.length;
            Apply();
            current_ = 0;
            time_ = 0;
        } else {
            // State 0 has nothing to fall back to, so without looping it holds its last pose.
            time_ = clip.length;
        }
    }
    Apply();
}

void Animator::Update() {
    Advance(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

// Builds each pose from the rest pose, not from the current values, so repeated calls at one time
// give the same result.
void Animator::Apply() {
    if (current_ < 0) return;
    const AnimationClip& clip = states_[static_cast<size_t>(current_)];
    for (const auto& r : rest_) {
        Transform* t = FindPath(transform(), r.path);
        if (!t) continue;
        // If any track moves the object, its whole position, rotation and scale are written, and
        // the parts without a track return to rest.
        Vector3 pos = r.position, euler = r.euler, scale = r.scale;
        float alpha = r.alpha;
        bool moved = false, faded = false;  // only what the clip animates is written
        for (const auto& track : clip.tracks) {
            if (track.path != r.path) continue;
            const float v = track.Evaluate(time_);
            (track.property == AnimatedProperty::Alpha ? faded : moved) = true;
            // Position and rotation values are added to rest, scales multiply it and alpha
            // replaces it: a rest x of 3 with 0.5 gives 3.5, a rest scale of 2 with 1.5 gives 3.
            // Later tracks overwrite earlier ones on the same part, so Scale placed after ScaleX
            // undoes it.
            switch (track.property) {
                case AnimatedProperty::PositionX:
                    pos.x = r.position.x + v;
                    break;
                case AnimatedProperty::PositionY:
                    pos.y = r.position.y + v;
                    break;
                case AnimatedProperty::RotationZ:
                    euler.z = r.euler.z + v;
                    break;
                case AnimatedProperty::ScaleX:
                    scale.x = r.scale.x * v;
                    break;
                case AnimatedProperty::ScaleY:
                    scale.y = r.scale.y * v;
                    break;
                case AnimatedProperty::Scale:
                    scale = r.scale * v;
                    break;
                case AnimatedProperty::Alpha:
                    alpha = v;
                    break;
            }
        }
        if (moved) {
            t->SetLocalPosition(pos);
            t->SetLocalEulerAngles(euler);
            t->SetLocalScale(scale);
        }
        if (faded) SetAlpha(t->gameObject(), alpha);
    }
}

}  // namespace kolvant
