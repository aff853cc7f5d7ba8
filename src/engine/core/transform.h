// Position, rotation and scale of a game object, local to its parent, and the hierarchy.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

class Transform final : public Component {
public:
    Transform() = default;

    // Local pose, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) {
        if (p == localPosition_) return;
        localPosition_ = p;
        Invalidate();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { AssignLocalRotation(glm::normalize(q)); }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        if (s == localScale_) return;
        localScale_ = s;
        Invalidate();
    }
    /// Puts back a local position and rotation read earlier from localPosition() and
    /// localRotation(), without renormalising: the world pose comes back bit for bit.
    void RestoreLocalPose(const Vector3& position, const Quaternion& rotation) {
        SetLocalPosition(position);
        AssignLocalRotation(rotation);
    }
    Vector3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(EulerDegrees(degrees)); }

    // World pose, kept from one change to the next: reading it costs nothing until this
    // transform or one above it moves.
    Vector3 position() const { return Vector3(World().localToWorld[3]); }
    void SetPosition(const Vector3& p);
    Quaternion rotation() const { return World().rotation; }
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return ToEulerDegrees(rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerDegrees(degrees)); }
    /// World scale, ignoring rotation's skew (as engines report it).
    Vector3 lossyScale() const { return World().scale; }

    void Translate(const Vector3& delta) { SetPosition(position() + delta); }
    /// Changes whenever the world pose may have changed (never repeats, across transforms):
    /// lets a follower skip its work while nothing moved.
    uint64_t poseVersion() const { return World().version; }
    Vector3 TransformPoint(const Vector3& local) const {
        return Vector3(World().localToWorld * glm::vec4(local, 1.0f));
    }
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

    struct WorldPose {
        glm::mat4 localToWorld{1.0f};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1, 1, 1};
        uint64_t version = 0;
    };
    /// The world pose, brought up to date (with every transform above) if it went stale.
    const WorldPose& World() const {
        if (stale_) Refresh();
        return world_;
    }
    void Refresh() const;
    /// This transform's world pose and that of everything below it went stale. A stale
    /// transform has only stale transforms below it, so the walk stops at the first one.
    void Invalidate() {
        if (stale_) return;
        stale_ = true;
        for (Transform* c : children_) c->Invalidate();
    }
    void AssignLocalRotation(const Quaternion& q) {
        if (q == localRotation_) return;
        localRotation_ = q;
        Invalidate();
    }

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable WorldPose world_;
    mutable bool stale_ = true;
};

}  // namespace kolvant
