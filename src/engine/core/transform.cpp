#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/lifecycle.h"
#include "engine/core/scene.h"

namespace kolvant {

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 unrotated = glm::inverse(localRotation_) * (p - localPosition_);
    auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
            safeDiv(unrotated.z, localScale_.z)};
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    auto roots = gameObject().scene()->GetRootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), &gameObject());
    return static_cast<int>(it - roots.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    GameObject& p = parent_->gameObject();
    auto& owned = p.ownedChildren_;
    auto it = std::find_if(owned.begin(), owned.end(),
                           [&](const auto& c) { return c.get() == &gameObject(); });
    std::rotate(it, it + 1, owned.end());
    auto& list = parent_->children_;
    std::rotate(std::find(list.begin(), list.end(), this),
                std::find(list.begin(), list.end(), this) + 1, list.end());
}

void Transform::SetAsFirstSibling() {
    if (!parent_) return;
    GameObject& p = parent_->gameObject();
    auto& owned = p.ownedChildren_;
    auto it = std::find_if(owned.begin(), owned.end(),
                           [&](const auto& c) { return c.get() == &gameObject(); });
    std::rotate(owned.begin(), it, it + 1);
    auto& list = parent_->children_;
    auto lit = std::find(list.begin(), list.end(), this);
    std::rotate(list.begin(), lit, lit + 1);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle

    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    GameObject& self = gameObject();
    std::unique_ptr<GameObject> owned;
    if (parent_) {
        auto& siblings = parent_->gameObject().ownedChildren_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == &self; });
        owned = std::move(*it);
        siblings.erase(it);
        std::erase(parent_->children_, this);
    } else {
        owned = self.scene()->TakeRoot(self);
    }

    parent_ = newParent;
    if (newParent) {
        GameObject& p = newParent->gameObject();
        p.ownedChildren_.push_back(std::move(owned));
        newParent->children_.push_back(this);
        if (self.scene() != p.scene()) self.SetSceneRecursive(p.scene());
    } else {
        self.scene()->AddRoot(std::move(owned));
    }

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3(1, 1, 1);
        auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
        localScale_ = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)};
    }
    detail::Lifecycle::Refresh(self, false);
}

}  // namespace kolvant
