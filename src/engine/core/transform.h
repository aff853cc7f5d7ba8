// Position, rotation and scale of a game object, local to its parent, and the hierarchy.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

class Transform final : public Component {
public:
    Transform() = default;

    // Local pose, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }
    Vector3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(EulerDegrees(degrees)); }

    // World pose.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return ToEulerDegrees(rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerDegrees(degrees)); }
    /// World scale, ignoring rotation's skew (as engines report it).
    Vector3 lossyScale() const;

    void Translate(const Vector3& delta) { SetPosition(position() + delta); }
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Re-parents (null: to the scene root). With worldPositionStays the world pose is kept,
    /// otherwise the local pose is.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    Transform* Find(std::string_view childName) const;
    bool IsChildOf(const Transform& other) const;
    Transform& root();
    void SetAsLastSibling();
    void SetAsFirstSibling();
    int GetSiblingIndex() const;

private:
    friend class GameObject;
    friend class Engine;

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace kolvant
