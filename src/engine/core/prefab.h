// Prefabs are builder functions: Instantiate builds the tree under a parent and returns its
// root component, awoken once the whole tree exists.
#pragma once

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/transform.h"

namespace kolvant {

template <class T>
class Prefab {
public:
    using Builder = std::function<T&(Transform* parent)>;

    Prefab() = default;
    Prefab(Builder builder) : builder_(std::move(builder)) {}

    explicit operator bool() const { return static_cast<bool>(builder_); }

    T* Instantiate(Transform* parent = nullptr) const {
        if (!builder_) return nullptr;
        Ref<T> root;
        {
            Engine::BuildScope scope;
            root = &builder_(parent);
        }
        return root.get();
    }
    T* Instantiate(const Vector3& position, Transform* parent = nullptr) const {
        if (!builder_) return nullptr;
        Ref<T> root;
        {
            Engine::BuildScope scope;
            T& built = builder_(parent);
            built.transform().SetPosition(position);
            root = &built;
        }
        return root.get();
    }

private:
    Builder builder_;
};

}  // namespace kolvant
