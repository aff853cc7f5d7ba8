/*
 * Passes enable changes to the lifecycle code, and a behaviour's routines to the current engine's
 * scheduler.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"

namespace kolvant {

Component::~Component() = default;

const std::string& Component::name() const {
    return gameObject_->name();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the sync, which is handed only the component; without a game object the flag
    // is all that changes.
    enabled_ = enabled;
    if (gameObject_) detail::Lifecycle::SyncComponent(*this);
}

Behaviour::~Behaviour() {
    isBehaviour_ = false;  // what is left is a plain component, as a dynamic_cast would see it
    // A behaviour can outlive the engine, and then there is no scheduler to ask.
    if (routineCount_ > 0 && Engine::Exists()) Engine::Current().routines().StopAll(this);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    // Only the object's state counts: a disabled behaviour on an active object may still start
    // routines.
    if (!gameObject().activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '{}' is inactive!",
                   gameObject().name());
        return {};
    }
    return Engine::Current().routines().Start(std::move(routine), this);
}

void Behaviour::StopCoroutine(RoutineHandle& handle) {
    if (handle.state()) Engine::Current().routines().Stop(handle.state());
}

void Behaviour::StopAllCoroutines() {
    if (routineCount_ > 0) Engine::Current().routines().StopAll(this);
}

}  // namespace kolvant
