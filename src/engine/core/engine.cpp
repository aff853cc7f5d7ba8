#include "engine/core/engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdlib>

#include "engine/core/lifecycle.h"
#include "engine/core/log.h"

namespace kolvant {

Engine* Engine::current_ = nullptr;

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    assert(current_ == nullptr && "one engine at a time");
    current_ = this;
    uint32_t seed = options_.seed;
    if (!options_.seeded)
        seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() &
                                     0xFFFFFFFFu);
    random_.Seed(seed);
    wallClockStart_ =
        options_.wallClockStart >= 0
            ? options_.wallClockStart
            : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
}

Engine::~Engine() {
    DestroyAllScenes();
    routines_.StopEverything();
    // Newest first, each taken out of the list before it goes: a system's destructor may look up
    // the ones it was built on (the UI unhooks itself from the input), which are still there.
    while (!systems_.empty()) {
        auto system = std::move(systems_.back());
        systems_.pop_back();
        std::erase(ordered_, system.get());
        systemCache_.clear();
    }
    current_ = nullptr;
}

size_t detail::NextSystemTypeIndex() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Engine& Engine::Current() {
    assert(current_ && "no engine");
    return *current_;
}

bool Engine::Exists() {
    return current_ != nullptr;
}

double Engine::WallClock() const {
    return wallClockStart_ + clock_.unscaledTime;
}

void Engine::RebaseClock(const Clock& to) {
    const double game = to.time - clock_.time;
    const double real = to.unscaledTime - clock_.unscaledTime;
    routines_.ShiftWaits(game, real);
    for (DelayedDestroy& d : delayedDestroys_) d.at += game;
    const int64_t frame = clock_.frameCount;
    const bool fixed = clock_.inFixedTimeStep;
    clock_ = to;
    clock_.frameCount = frame;
    clock_.inFixedTimeStep = fixed;
}

void Engine::Register(std::unique_ptr<EngineSystem> system) {
    EngineSystem* s = system.get();
    systems_.push_back(std::move(system));
    systemCache_.clear();  // a new system may answer a lookup that found nothing before
    const auto at = std::upper_bound(
        ordered_.begin(), ordered_.end(), s,
        [](const EngineSystem* a, const EngineSystem* b) { return a->order_ < b->order_; });
    const size_t index = static_cast<size_t>(at - ordered_.begin());
    ordered_.insert(at, s);
    // A walk under way keeps its place: what was added behind it waits for the next frame.
    for (Walk* w = walks_; w; w = w->outer)
        if (index < w->next) ++w->next;
}

// One frame, in order. Every component relies on this order, and every system runs at the
// place it declared.
void Engine::Step(float realDeltaTime) {
    // 1. The clock.
    AdvanceClock(realDeltaTime);
    // 2. Input: service answers, the input snapshot, the UI's pointer routing.
    ForEachSystem([&](EngineSystem& s) { s.BeginFrame(); });
    // 3. Behaviours enabled since the last frame start before any of their updates.
    RunPendingStarts();
    // 4. Fixed steps from the scaled accumulator: FixedUpdate, physics, contact callbacks.
    RunFixedSteps();
    // 5. Update (behaviours enabled during the fixed steps start first).
    RunPendingStarts();
    RunUpdate();
    // 6. Tweens.
    ForEachSystem([&](EngineSystem& s) { s.AfterUpdate(); });
    // 7. Routines whose wait is over.
    routines_.Tick();
    // 8. LateUpdate (camera follow and the like see this frame's final positions).
    RunLateUpdate();
    // 9. End of frame: deferred destroys, a requested scene load, then the systems (audio).
    EndOfFrame();
    // 10. Drawing is the app's, after the step, inside a DrawScope.
}

void Engine::AdvanceClock(float realDeltaTime) {
    // The scaled delta is capped so a hitch cannot explode the simulation.
    realDeltaTime = std::max(0.0f, realDeltaTime);
    ++clock_.frameCount;
    clock_.unscaledDeltaTime = realDeltaTime;
    clock_.unscaledTime += realDeltaTime;
    clock_.deltaTime = std::min(realDeltaTime, clock_.maximumDeltaTime) * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    clock_.frameDeltaTime = clock_.deltaTime;
    clock_.frameTime = clock_.time;
}

void Engine::EndOfFrame() {
    ProcessDestroys();
    scenes_.ApplyPendingLoad();
    ProcessDestroys();
    CompactBehaviours();
    ForEachSystem([&](EngineSystem& s) { s.EndFrame(); });
}

void Engine::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::RunFor(float seconds, float dt) {
    int frames = static_cast<int>(std::ceil(seconds / dt - 1e-4));
    StepFrames(frames, dt);
}

Engine::DrawScope::DrawScope(Engine& engine) : engine_(engine) {
    const float fraction = engine_.clock_.fixedStepFraction();
    engine_.ForEachSystem([&](EngineSystem& s) { s.BeginDraw(fraction); });
}

Engine::DrawScope::~DrawScope() {
    // Last in frame order first: poses that stack come off in the reverse of the order they went
    // on.
    for (size_t i = engine_.ordered_.size(); i-- > 0;) engine_.ordered_[i]->EndDraw();
}

void Engine::RunPendingStarts() {
    // Only Step calls this, never a Start: the batch member is free to reuse its capacity.
    while (!pendingStarts_.empty()) {
        std::vector<Ref<Behaviour>>& batch = startBatch_;
        batch.swap(pendingStarts_);
        for (auto& ref : batch) {
            Behaviour* b = ref.get();
            if (!b) continue;
            b->startQueued_ = false;
            if (b->started_ || !b->running_) continue;
            b->started_ = true;
            detail::Lifecycle::Start(*b);
        }
        batch.clear();
    }
}

void Engine::RunFixedSteps() {
    const double frameTime = clock_.frameTime;
    while (clock_.fixedTime + clock_.fixedDeltaTime <= frameTime + kTimeEpsilon) {
        const float fdt = clock_.fixedDeltaTime;
        clock_.fixedTime += fdt;
        clock_.inFixedTimeStep = true;
        clock_.deltaTime = fdt;
        clock_.time = clock_.fixedTime;

        RunUpdateList(detail::kFixedUpdatePhase,
                      [](Behaviour& b) { detail::Lifecycle::FixedUpdate(b); });
        ForEachSystem([&](EngineSystem& s) { s.FixedStep(fdt); });

        clock_.inFixedTimeStep = false;
        RunPendingStarts();
    }
    clock_.deltaTime = clock_.frameDeltaTime;
    clock_.time = frameTime;
    CompactBehaviours();
}

// Behaviours that join a list during its walk wait for the next one; those that leave it are
// skipped from then on.
template <class Fn>
void Engine::RunUpdateList(int phase, Fn&& call) {
    const std::vector<Behaviour*>& items = updateLists_[phase].items;
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = items[i];
        if (b && b->started_ && b->running_) call(*b);
    }
}

void Engine::RunUpdate() {
    RunUpdateList(detail::kUpdatePhase, [](Behaviour& b) { detail::Lifecycle::Update(b); });
}

void Engine::RunLateUpdate() {
    RunUpdateList(detail::kLateUpdatePhase, [](Behaviour& b) { detail::Lifecycle::LateUpdate(b); });
}

void Engine::RegisterBehaviour(Behaviour& b) {
    if (!b.registered_) {
        b.registered_ = true;
        for (int phase = 0; phase < 3; ++phase) {
            if (!(b.phases_ & (1u << phase))) continue;
            std::vector<Behaviour*>& items = updateLists_[phase].items;
            b.phaseSlots_[phase] = static_cast<int32_t>(items.size());
            items.push_back(&b);
        }
    }
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        pendingStarts_.emplace_back(&b);
    }
}

void Engine::UnregisterBehaviour(Behaviour& b) {
    if (!b.registered_) return;
    b.registered_ = false;
    for (int phase = 0; phase < 3; ++phase) {
        if (b.phaseSlots_[phase] < 0) continue;
        updateLists_[phase].items[static_cast<size_t>(b.phaseSlots_[phase])] = nullptr;
        updateLists_[phase].dirty = true;
        b.phaseSlots_[phase] = -1;
    }
}

void Engine::CompactBehaviours() {
    for (int phase = 0; phase < 3; ++phase) {
        UpdateList& list = updateLists_[phase];
        if (!list.dirty) continue;
        size_t w = 0;
        for (size_t r = 0; r < list.items.size(); ++r) {
            if (Behaviour* b = list.items[r]) {
                b->phaseSlots_[phase] = static_cast<int32_t>(w);
                list.items[w++] = b;
            }
        }
        list.items.resize(w);
        list.dirty = false;
    }
}

RoutineHandle Engine::StartRoutine(Routine routine, CancellationToken token) {
    return routines_.Start(std::move(routine), nullptr, std::move(token));
}

void Engine::QueueDestroy(GameObject& object, float delay) {
    if (object.destroyPending_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({&object, clock_.time + delay});
        return;
    }
    destroyQueue_.emplace_back(&object);
}

void Engine::QueueDestroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) {
        Log::Error("Destroying the transform component is not permitted; destroy the game object");
        return;
    }
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    componentDestroyQueue_.emplace_back(&component);
}

void Engine::ProcessDestroys() {
    if (!delayedDestroys_.empty()) {
        for (auto& d : delayedDestroys_)
            if (d.object && clock_.time >= d.at - kTimeEpsilon) destroyQueue_.push_back(d.object);
        std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
            return !d.object || clock_.time >= d.at - kTimeEpsilon;
        });
    }
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>> components;
        components.swap(componentDestroyQueue_);
        for (auto& ref : components)
            if (Component* c = ref.get()) DestroyComponentNow(*c);

        std::vector<Ref<GameObject>> objects;
        objects.swap(destroyQueue_);
        for (auto& ref : objects)
            if (GameObject* o = ref.get(); o && !o->destroyPending_) {
                detail::Lifecycle::TearDown(*o);
                DestroyNow(*o);
            }
    }
}

void Engine::DestroyNow(GameObject& object) {
    ForEachSystem([&](EngineSystem& s) { s.OnObjectDestroyed(object); });
    Transform& t = object.transform();
    if (Transform* parent = t.parent()) {
        parent->gameObject().TouchHierarchy();
        auto& siblings = parent->gameObject().ownedChildren_;
        std::erase(parent->children_, &t);
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == &object; });
        if (it != siblings.end()) {
            std::unique_ptr<GameObject> doomed = std::move(*it);
            siblings.erase(it);
        }
    } else if (Scene* scene = object.scene()) {
        std::unique_ptr<GameObject> doomed = scene->TakeRoot(object);
    }
}

void Engine::DestroyComponentNow(Component& component) {
    GameObject& o = component.gameObject();
    detail::Lifecycle::TearDownComponent(component);
    auto& list = o.components_;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& c) { return c.get() == &component; });
    if (it != list.end()) {
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
    }
}

void Engine::DestroyAllScenes() {
    for (Scene* scene : {&scenes_.activeScene(), &scenes_.persistentScene()})
        for (GameObject* root : scene->GetRootGameObjects()) detail::Lifecycle::TearDown(*root);
    for (Scene* scene : {&scenes_.activeScene(), &scenes_.persistentScene()})
        for (GameObject* root : scene->GetRootGameObjects()) DestroyNow(*root);
}

Engine::BuildScope::BuildScope() {
    ++Engine::Current().buildDepth_;
}

Engine::BuildScope::~BuildScope() {
    Engine& e = Engine::Current();
    if (--e.buildDepth_ > 0) return;
    std::vector<Ref<GameObject>> roots;
    roots.swap(e.builtRoots_);
    for (auto& r : roots)
        if (GameObject* o = r.get()) o->wakePending_ = false;
    // Wake each built tree once, from its topmost recorded object.
    for (auto& r : roots) {
        GameObject* o = r.get();
        if (!o) continue;
        bool covered = false;
        for (GameObject* p = o->Parent(); p && !covered; p = p->Parent()) covered = p->wakeVisited_;
        if (!covered && !o->wakeVisited_) {
            o->wakeVisited_ = true;
            detail::Lifecycle::Refresh(*o, true);
        }
    }
    for (auto& r : roots)
        if (GameObject* o = r.get()) o->wakeVisited_ = false;
}

}  // namespace kolvant
