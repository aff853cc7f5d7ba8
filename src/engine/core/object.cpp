/*
 * Gives each object an id counted up from 1 and a shared control block that can outlive it;
 * destruction requests are passed to the current engine's queue.
 */
#include "engine/core/object.h"

#include "engine/core/engine.h"

namespace kolvant {

namespace {
int64_t nextInstanceId = 1;
}

Object::Object()
    : control_(std::make_shared<detail::ObjectControl>()), instanceId_(nextInstanceId++) {
    control_->object = this;
}

Object::~Object() {
    // Runs after derived destructors, so a Ref still reads non-null during those.
    control_->object = nullptr;
}

void Object::Destroy(GameObject& object, float delay) {
    Engine::Current().QueueDestroy(object, delay);
}

void Object::Destroy(Component& component) {
    Engine::Current().QueueDestroy(component);
}

}  // namespace kolvant
