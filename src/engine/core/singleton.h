// What the game keeps one of: the first instance claims the class's slot, a later one destroys
// its own object, and every caller reaches the live one the same way, T::Instance().
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

/// Derive as `class T : public Behaviour, public Singleton<T>`.
template <class T>
class Singleton {
public:
    /// The live instance; null before it wakes and once it is destroyed.
    static T* Instance() { return slot_.get(); }

protected:
    /// Call from Awake. Returns false (and destroys self's object) when another instance lives.
    static bool ClaimInstance(T* self) {
        if (slot_ && slot_.get() != self) {
            Object::Destroy(self->gameObject());
            return false;
        }
        slot_ = self;
        return true;
    }
    /// Call from OnDestroy. Empties the slot if self holds it, and says whether it did.
    static bool ReleaseInstance(const T* self) {
        if (slot_.get() != self) return false;
        slot_.reset();
        return true;
    }

private:
    inline static Ref<T> slot_;
};

}  // namespace kolvant
