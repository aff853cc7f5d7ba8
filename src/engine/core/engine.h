// The engine: one per process (tests make a fresh one per test). It owns the clock, the
// shared random generator, the scenes, the routine scheduler and the plugged-in systems, and
// steps one frame at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace kolvant {

/// The parts of a frame a system can belong to, in the order `Engine::Step` runs them.
enum class FramePhase : uint8_t {
    Input,        // first, after the clock: what the frame starts from (answers, input, UI)
    FixedStep,    // inside each fixed step, after the behaviours' FixedUpdate (physics)
    AfterUpdate,  // after the behaviours' Update (tweens)
    EndFrame,     // after destroys and the scene load (audio)
    Draw,         // only around a drawn frame
};

/// A system's place in the frame. Systems are driven sorted by phase, then rank, in every hook
/// they take part in (EndDraw in reverse), whatever order they were made in; two systems of one
/// place keep the order they were added.
struct SystemOrder {
    FramePhase phase;
    int rank = 0;
    constexpr bool operator<(const SystemOrder& o) const {
        return phase != o.phase ? phase < o.phase : rank < o.rank;
    }
};

/// A subsystem the engine drives at fixed points of the frame (input, physics, tweens, ...).
/// Every system type states where it runs: `static constexpr SystemOrder kOrder{...};`.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// First thing in a frame, after the clock advanced: sample input.
    virtual void BeginFrame() {}
    /// Inside each fixed step, after the behaviours' FixedUpdate.
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    /// After the behaviours' Update (tweens run here).
    virtual void AfterUpdate() {}
    /// After destroys and scene loads, last thing in a frame.
    virtual void EndFrame() {}
    /// A game object is about to be destroyed (systems drop what refers to it).
    virtual void OnObjectDestroyed(Object& /*object*/) {}
    /// Before a frame is drawn: show drawn poses, `fraction` of a step past the last one.
    virtual void BeginDraw(float /*fraction*/) {}
    /// After it is drawn: put back the poses gameplay works with.
    virtual void EndDraw() {}

private:
    friend class Engine;
    SystemOrder order_{FramePhase::Input, 0};
};

namespace detail {
size_t NextSystemTypeIndex();
/// A small dense number per system type, for the engine's lookup cache.
template <class T>
size_t SystemTypeIndex() {
    static const size_t index = NextSystemTypeIndex();
    return index;
}
}  // namespace detail

struct EngineOptions {
    uint32_t seed = 0;
    bool seeded = false;         // false: seed from the clock
    double wallClockStart = -1;  // seconds since 1970 at frame 0; < 0: the real clock
    std::string dataDir;         // where stores keep their files
    bool headless = true;
    std::string version = KOLVANT_VERSION;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine of this process; there must be one.
    static Engine& Current();
    static bool Exists();

    /// One frame of `realDeltaTime` real seconds.
    void Step(float realDeltaTime);
    /// Convenience for tests: `frames` frames of `dt` each.
    void StepFrames(int frames, float dt);
    /// Steps fixed frames until `seconds` of real time have passed.
    void RunFor(float seconds, float dt);

    /// While one lives, transforms hold the poses to draw (blended between physics steps);
    /// gameplay must not run meanwhile. Its end puts every pose back exactly.
    class DrawScope {
    public:
        explicit DrawScope(Engine& engine);
        ~DrawScope();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

    private:
        Engine& engine_;
    };

    /// Puts `to` in place of the clock but keeps the frame count going, and moves every timed
    /// wait and delayed destroy along with it, so what waits keeps the time it had left. A run
    /// replayed inside a live session takes its record's clock this way, and gives it back.
    void RebaseClock(const Clock& to);

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    SceneManager& scenes() { return scenes_; }
    RoutineScheduler& routines() { return routines_; }
    RandomGenerator& random() { return random_; }
    const EngineOptions& options() const { return options_; }

    int targetFrameRate = -1;
    bool quitRequested = false;
    double WallClock() const;
    /// The wall clock at frame 0; a replayed run puts back the one its record began with.
    double wallClockStart() const { return wallClockStart_; }
    void SetWallClockStart(double seconds) { wallClockStart_ = seconds; }

    /// Routines owned by the engine rather than a behaviour: they end when finished or when
    /// `token` is cancelled (checked before each resume), never by deactivation.
    RoutineHandle StartRoutine(Routine routine, CancellationToken token = {});

    /// Adds a system; the engine owns it and drives it at its `T::kOrder`.
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        static_assert(
            std::is_same_v<std::remove_cv_t<decltype(T::kOrder)>, SystemOrder>,
            "a system states its place in the frame: static constexpr SystemOrder kOrder");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        owned->order_ = T::kOrder;
        Register(std::move(owned));
        return ref;
    }
    /// The systems in the order the frame drives them.
    const std::vector<EngineSystem*>& systemsInOrder() const { return ordered_; }
    /// The first system that is a T. Resolved once per type and cached (the screen size and
    /// the UI reach their systems many times a frame); adding a system forgets the cache.
    template <class T>
    T* GetSystem() const {
        const size_t index = detail::SystemTypeIndex<T>();
        if (index < systemCache_.size() && systemCache_[index].known)
            return static_cast<T*>(systemCache_[index].system);
        T* found = nullptr;
        for (const auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        if (index >= systemCache_.size()) systemCache_.resize(index + 1);
        systemCache_[index] = {found, true};
        return found;
    }

    /// Objects built inside a scope are awoken and enabled together when the outermost scope
    /// closes, so references set by the builder are in place for Awake.
    class BuildScope {
    public:
        BuildScope();
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
    };

private:
    friend struct detail::Lifecycle;
    friend class Behaviour;
    friend class SceneManager;
    friend class Object;

    /// In frame order. A system added meanwhile joins this walk if its place is still ahead.
    template <class Fn>
    void ForEachSystem(Fn&& fn) {
        Walk walk{0, walks_};
        walks_ = &walk;
        struct Done {
            Engine& e;
            Walk& w;
            ~Done() { e.walks_ = w.outer; }
        } done{*this, walk};
        while (walk.next < ordered_.size()) fn(*ordered_[walk.next++]);
    }
    void Register(std::unique_ptr<EngineSystem> system);
    void AdvanceClock(float realDeltaTime);
    void EndOfFrame();
    void RunPendingStarts();
    void RunFixedSteps();
    void RunUpdate();
    void RunLateUpdate();
    template <class Fn>
    void RunUpdateList(int phase, Fn&& call);
    void ProcessDestroys();
    void RegisterBehaviour(Behaviour& b);
    void UnregisterBehaviour(Behaviour& b);
    void CompactBehaviours();
    void QueueDestroy(GameObject& object, float delay);
    void QueueDestroy(Component& component);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void DestroyAllScenes();
    void RecordBuilt(GameObject& object) {
        if (!object.wakePending_) {
            object.wakePending_ = true;
            builtRoots_.emplace_back(&object);
        }
    }

    EngineOptions options_;
    Clock clock_;
    RandomGenerator random_;
    SceneManager scenes_;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;  // in the order added
    std::vector<EngineSystem*> ordered_;                  // in frame order
    struct Walk {
        size_t next;
        Walk* outer;
    };
    Walk* walks_ = nullptr;  // the walks over `ordered_` under way, innermost first
    struct CachedSystem {
        void* system = nullptr;  // the T* of the type at this index
        bool known = false;
    };
    mutable std::vector<CachedSystem> systemCache_;

    // Behaviours registered while active and enabled, in the order they were enabled: one list
    // per per-frame callback, each holding only the behaviours whose type overrides it, so a
    // frame walks no behaviour to find a callback that does nothing.
    struct UpdateList {
        std::vector<Behaviour*> items;  // a slot of one that left is null until compacted
        bool dirty = false;
    };
    UpdateList updateLists_[3];  // by detail::UpdatePhase
    std::vector<Ref<Behaviour>> pendingStarts_;
    std::vector<Ref<Behaviour>> startBatch_;
    struct DelayedDestroy {
        Ref<GameObject> object;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;

    int buildDepth_ = 0;
    std::vector<Ref<GameObject>> builtRoots_;
    double wallClockStart_ = 0;

    static Engine* current_;
};

}  // namespace kolvant
