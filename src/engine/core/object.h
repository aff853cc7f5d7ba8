// Base of everything that lives in a scene, and Ref<T>: a handle that reads as null once its
// object is destroyed, so no component keeps a dangling pointer across frames.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace kolvant {

class Object;
class GameObject;
class Component;

namespace detail {
struct Lifecycle;
struct ObjectControl {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int64_t GetInstanceID() const { return instanceId_; }
    const std::shared_ptr<detail::ObjectControl>& control() const { return control_; }

    /// Destroys at the end of the frame (after `delay` seconds of game time if given). Destroying
    /// a game object destroys its children; destroying a component removes only it.
    static void Destroy(GameObject& object, float delay = 0.0f);
    static void Destroy(Component& component);

private:
    std::shared_ptr<detail::ObjectControl> control_;
    int64_t instanceId_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : control_(object ? object->control() : nullptr) {}
    Ref(T& object) : control_(object.control()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : control_(other.control_) {}

    T* get() const {
        Object* o = control_ ? control_->object : nullptr;
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { control_.reset(); }
    /// Set to an object that has since been destroyed (not merely left empty).
    bool expired() const { return control_ && !control_->object; }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
    }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<detail::ObjectControl> control_;
};

}  // namespace kolvant
