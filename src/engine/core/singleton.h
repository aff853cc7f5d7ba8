// The singleton rule of the game's managers: the first instance claims `Instance`, a later one
// destroys its own object.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

/// Call from Awake. Returns false (and destroys self's object) when another instance lives.
template <class T>
bool ClaimSingleton(Ref<T>& instance, T* self) {
    if (instance && instance.get() != self) {
        Object::Destroy(self->gameObject());
        return false;
    }
    instance = self;
    return true;
}

}  // namespace kolvant
