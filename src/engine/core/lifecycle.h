// Engine-internal: how the engine and its systems call components' protected callbacks.
// Game code never includes this.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace kolvant::detail {

struct Lifecycle {
    /// Brings the callbacks of `object`'s subtree in line with its active flags. `force`
    /// visits the subtree even when the object's own state did not change.
    static void Refresh(GameObject& object, bool force);
    /// The same, for an object whose parent's state is known: a subtree walk reads it from the
    /// object in hand instead of going up through each child's transform.
    static void RefreshUnder(GameObject& object, bool parentActive, bool force);
    /// Runs Awake / OnEnable / OnDisable of one component as its state requires.
    static void SyncComponent(Component& component);
    /// OnDisable (and leaving the update list) for a component that is running.
    static void StopRunning(Component& component);
    /// OnDisable and OnDestroy for a subtree about to be freed.
    static void TearDown(GameObject& object);
    static void TearDownComponent(Component& component);

    static void Start(Behaviour& b) { b.Start(); }
    static void FixedUpdate(Behaviour& b) { b.FixedUpdate(); }
    static void Update(Behaviour& b) { b.Update(); }
    static void LateUpdate(Behaviour& b) { b.LateUpdate(); }
    static void TriggerEnter(Behaviour& b, Collider2D& other) { b.OnTriggerEnter2D(other); }
    static void TriggerExit(Behaviour& b, Collider2D& other) { b.OnTriggerExit2D(other); }
    static void CollisionEnter(Behaviour& b, const Collision2D& c) { b.OnCollisionEnter2D(c); }
    static void CollisionExit(Behaviour& b, const Collision2D& c) { b.OnCollisionExit2D(c); }
};

}  // namespace kolvant::detail
