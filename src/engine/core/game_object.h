// Game objects: a name, a tag, an active flag, a transform, components and children.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace kolvant {

class Component;
class Behaviour;
class Transform;
class Scene;

namespace detail {
template <class T>
struct BehaviourPhases;
/// One address per component type: what a component was made as, compared without RTTI.
template <class T>
inline constexpr char kComponentType = 0;
}  // namespace detail

class GameObject final : public Object {
public:
    /// A new active object under `parent`, or at the root of the active scene.
    static GameObject& Create(std::string name, Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    void SetActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        MadeAs(*owned, &detail::kComponentType<T>);
        if constexpr (std::is_base_of_v<Behaviour, T>) detail::BehaviourPhases<T>::Mark(ref);
        Attach(std::move(owned));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (T* t = As<T>(*c); t && !IsDestroyed(*c)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (T* t = As<T>(*c); t && !IsDestroyed(*c)) out.push_back(t);
    }
    /// Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (GameObject* child : Children())
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// This object first, then up the parents.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->Parent())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    /// First active object with the tag in the loaded scenes, or null.
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    /// First active object with the name in the loaded scenes, or null.
    static GameObject* Find(std::string_view name);
    /// First component of type T on an active object (or any object) in the loaded scenes.
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        T* found = nullptr;
        ForEachLoaded([&](GameObject& o) {
            if (!found && (includeInactive || o.activeInHierarchy())) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        ForEachLoaded([&](GameObject& o) {
            if (includeInactive || o.activeInHierarchy()) o.GetComponents<T>(out);
            return true;
        });
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    std::vector<GameObject*> Children() const;
    /// Changes (never repeating) whenever this object or anything below it is activated or
    /// deactivated, gains or loses a component or a child, or is reordered: lets a follower
    /// (the UI's layout) skip its work while the tree stands still.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    /// The newest hierarchy version of any object: while it stands, no tree anywhere changed.
    static uint64_t latestHierarchyVersion() { return hierarchyClock_; }
    GameObject* Parent() const;

    /// Calls `visit` on every object of the loaded scenes (depth first) until it returns false.
    static void ForEachLoaded(const std::function<bool(GameObject&)>& visit);

private:
    friend class Transform;
    friend class Scene;
    friend class Engine;
    friend struct detail::Lifecycle;

    GameObject(std::string name, Scene* scene);
    void Attach(std::unique_ptr<Component> component);
    static bool IsDestroyed(const Component& c);
    template <class C>
    static void MadeAs(C& c, const void* type) {
        c.madeAs_ = type;
    }
    /// `c` as a T, or null. Most lookups are for a final type, which a component is exactly
    /// or not at all: the type it was made as answers without a dynamic_cast (the layout
    /// passes ask every object of a canvas, every frame something moved). A base type with a
    /// kind bit answers no the same way.
    template <class T, class C>
    static T* As(C& c) {
        if constexpr (requires { T::kComponentKind; })
            if (!(c.kinds_ & T::kComponentKind)) return nullptr;
        if constexpr (std::is_final_v<T>) {
            if (c.madeAs_ == &detail::kComponentType<T>) return static_cast<T*>(&c);
            if (c.madeAs_) return nullptr;
        }
        return dynamic_cast<T*>(&c);
    }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (GameObject* child : Children()) child->CollectInChildren<T>(out, includeInactive);
    }
    void SetSceneRecursive(Scene* scene);
    /// A new hierarchy version for this object and every parent.
    void TouchHierarchy();
    bool Visit(const std::function<bool(GameObject&)>& visit);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool awakened_ = false;
    bool destroyPending_ = false;
    bool wakePending_ = false;  // recorded in an open build scope
    bool wakeVisited_ = false;
    Scene* scene_ = nullptr;
    uint64_t hierarchyVersion_ = 0;
    static inline uint64_t hierarchyClock_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;      // [0] is the transform
    std::vector<std::unique_ptr<GameObject>> ownedChildren_;  // in sibling order
};

}  // namespace kolvant

#include "engine/core/component.h"
#include "engine/core/transform.h"
