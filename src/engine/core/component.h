// Components and behaviours, and the lifecycle contract the engine keeps for them.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kolvant {

class GameObject;
class Transform;
class Behaviour;
class Collider2D;
struct Collision2D;
namespace detail {
template <class T>
struct BehaviourPhases;
}

/// Base types that lookups ask every object for (the layout passes): a bit each, which the base
/// type's constructor sets, so a lookup passes over what is not one without a dynamic_cast.
/// Such a type names its bit as `static constexpr uint8_t kComponentKind`.
enum ComponentKindBit : uint8_t { kLayoutGroupKind = 1 };

/// Something attached to a game object. The engine calls, on the main thread:
///  - Awake: once, the first time the object is active in the hierarchy (even when the
///    component itself is disabled). Within a scene build or a prefab instantiation, only
///    after the whole tree is built and its references set, so Awake may look up siblings.
///  - OnEnable / OnDisable: each time the component starts / stops being active and enabled.
///  - OnDestroy: once, when a component that was awoken is destroyed (its object's destroy,
///    a scene unload, or engine shutdown), after OnDisable.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// True while the component's OnEnable has run and OnDisable has not.
    bool isActiveAndEnabled() const { return running_; }

    template <class T>
    T* GetComponent() const;
    /// This component as a behaviour, or null; cheaper than a dynamic_cast where the engine
    /// walks every component of an object.
    Behaviour* AsBehaviour();

protected:
    Component() = default;
    void MarkKind(uint8_t bit) { kinds_ |= bit; }
    void UnmarkKind(uint8_t bit) { kinds_ &= static_cast<uint8_t>(~bit); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class Behaviour;
    friend struct detail::Lifecycle;

    GameObject* gameObject_ = nullptr;
    const void* madeAs_ = nullptr;  // the type AddComponent made, when it made this one
    bool enabled_ = true;
    bool awoken_ = false;
    bool running_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    bool isBehaviour_ = false;
    uint8_t kinds_ = 0;  // ComponentKindBit of the base types this is
};

/// A component with per-frame callbacks and routines. In addition to Component's contract:
///  - Start: once, before the first FixedUpdate or Update the behaviour receives; a behaviour
///    enabled during a frame gets Start (and Update) from the next update phase on.
///  - FixedUpdate: every fixed step (game time; several or none per frame), before physics.
///  - Update, then LateUpdate: once per frame, while active and enabled.
///  - Physics callbacks: after the physics step that produced them.
/// Routines started here stop when the object is deactivated or the behaviour destroyed;
/// disabling the behaviour alone does not stop them.
class Behaviour : public Component {
public:
    Behaviour() { isBehaviour_ = true; }
    ~Behaviour() override;

    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle& handle);
    void StopAllCoroutines();

protected:
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}

    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}

private:
    friend struct detail::Lifecycle;
    friend class Engine;
    friend class RoutineScheduler;
    template <class>
    friend struct detail::BehaviourPhases;

    bool started_ = false;
    bool startQueued_ = false;
    bool registered_ = false;  // in the engine's update lists
    // The per-frame callbacks this behaviour's type overrides (bits by `detail::UpdatePhase`):
    // the engine keeps it only in the lists of those. Every one unless AddComponent knew the type.
    uint8_t phases_ = 0b111;
    int32_t phaseSlots_[3] = {-1, -1, -1};  // index in each of the engine's lists, or -1
    int routineCount_ = 0;
};

namespace detail {
/// The engine's per-frame behaviour lists, in the order a frame runs them.
enum UpdatePhase : uint8_t { kFixedUpdatePhase, kUpdatePhase, kLateUpdatePhase };

/// Which per-frame callbacks a behaviour type overrides, known when it is made. A callback
/// counts as left alone only where its name in T finds Behaviour's own; an override the check
/// cannot see (not accessible from here) counts as overridden.
template <class T>
struct BehaviourPhases {
    static constexpr bool OwnFixedUpdate() {
        if constexpr (requires { &T::FixedUpdate; })
            return !std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
        else
            return true;
    }
    static constexpr bool OwnUpdate() {
        if constexpr (requires { &T::Update; })
            return !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
        else
            return true;
    }
    static constexpr bool OwnLateUpdate() {
        if constexpr (requires { &T::LateUpdate; })
            return !std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
        else
            return true;
    }
    static constexpr uint8_t kMask = (OwnFixedUpdate() ? 1u << kFixedUpdatePhase : 0u) |
                                     (OwnUpdate() ? 1u << kUpdatePhase : 0u) |
                                     (OwnLateUpdate() ? 1u << kLateUpdatePhase : 0u);
    static void Mark(Behaviour& b) { b.phases_ = kMask; }
};
}  // namespace detail

}  // namespace kolvant

#include "engine/core/game_object.h"

namespace kolvant {
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
inline Transform& Component::transform() const {
    return gameObject_->transform();
}
inline Behaviour* Component::AsBehaviour() {
    return isBehaviour_ ? static_cast<Behaviour*>(this) : nullptr;
}
}  // namespace kolvant
