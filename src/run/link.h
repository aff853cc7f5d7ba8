// How one part of the game reaches another that it does not own or cannot include: through a
// small interface held by a Link<I>, the one way the game's folders wire across.
//
// - Where the interface lives: in the links header (*_links.h) of the lowest folder that both the
//   caller and the component that answers can see: the caller's when the answer comes from a
//   folder above, the answerer's when it comes from below, the run's when neither sees the other.
//   The answering component implements it; no function bundle stands in between.
// - Who sets a link: the scene builders (src/scenes) for links between folders, and a folder's
//   own builder (the pause panels, the settings dialog) for links inside that folder.
// - When it may be null: before the scene that wires it is built, once the object behind it is
//   destroyed, and in tests that build one folder alone. Every caller checks and does without:
//   no sound, an animation that ends at once.
// - What the game keeps one of (the run director, the game manager, the record, the cloud, the
//   audio manager, the panel manager, the quality setting, the notice box) derives from
//   Singleton<T> (engine/core/singleton.h) and is reached as T::Instance() by callers that can
//   see it; callers in the folders below reach it as I::Current() on an interface deriving from
//   CurrentSlot<I>, below. The component fills its slots as it wakes or is enabled and empties
//   them as it goes, so they too read null when there is none. Everything else is linked.
#pragma once

#include <concepts>
#include <cstddef>

#include "engine/core/object.h"

namespace kolvant {

/// A liveness-checked handle to a component seen through interface I.
template <class I>
class Link {
public:
    Link() = default;
    Link(std::nullptr_t) {}
    template <class T>
    requires std::derived_from<T, Object> && std::convertible_to<T*, I*> Link(T* object)
        : ref_(object), iface_(object) {}

    /// From an interface pointer found by a cross-cast (FindObjectOfType<I>, GetComponent<I>).
    static Link FromInterface(I* iface) {
        Link link;
        if (Object* object = dynamic_cast<Object*>(iface)) {
            link.ref_ = Ref<Object>(object);
            link.iface_ = iface;
        }
        return link;
    }

    I* get() const { return ref_ ? iface_ : nullptr; }
    I* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// Set to an object that has since been destroyed (not merely left empty).
    bool expired() const { return iface_ && !ref_; }
    void reset() {
        ref_.reset();
        iface_ = nullptr;
    }

private:
    Ref<Object> ref_;
    I* iface_ = nullptr;
};

/// The slot through which the folders below reach the one component behind interface I:
/// `class I : public CurrentSlot<I>`, set by that component.
template <class I>
class CurrentSlot {
public:
    static I* Current() { return current_.get(); }
    static void SetCurrent(Link<I> link) { current_ = link; }

private:
    inline static Link<I> current_;
};

}  // namespace kolvant
