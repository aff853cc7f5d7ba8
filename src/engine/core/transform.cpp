/*
 * Works out world poses from local ones on demand, and edits the parent-child tree. A setter marks
 * the transform and all below it stale, and the next read calls Refresh, which brings the parents
 * up to date first. The tree is held twice: a GameObject owns its children in ownedChildren_, a
 * Transform points to them in children_, and a change of order or parent has to update both.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/lifecycle.h"
#include "engine/core/scene.h"

namespace kolvant {

void Transform::Refresh() const {
    // Translation, then rotation, then scale; the parent's pose applies on top.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    // Scaling each rotation column by its own axis gives rotation times scale without a further
    // matrix product.
    glm::mat4 local(1.0f);
    local[0] = glm::vec4(r[0] * localScale_.x, 0.0f);
    local[1] = glm::vec4(r[1] * localScale_.y, 0.0f);
    local[2] = glm::vec4(r[2] * localScale_.z, 0.0f);
    local[3] = glm::vec4(localPosition_, 1.0f);
    if (parent_) {
        const WorldPose& up = parent_->World();
        world_.localToWorld = up.localToWorld * local;
        world_.rotation = up.rotation * localRotation_;
        // Multiplied axis by axis, so the skew of a turned child under an uneven scale shows in
        // localToWorld but not here.
        world_.scale = up.scale * localScale_;
    } else {
        world_.localToWorld = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    // One counter serves all transforms, so two refreshes cannot share a version; 0 is left for a
    // pose not yet computed.
    static uint64_t refreshes = 0;  // the engine's objects live on the main thread
    world_.version = ++refreshes;
    stale_ = false;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    AssignLocalRotation(glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    // Undoes the topmost parent first, then each level's translation, rotation and scale, the
    // reverse of how Refresh applies them. With no parent or rotation, position (1, 0, 0) and
    // scale 2, the world point (5, 0, 0) gives d.x = 4 and a result of 2.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vector3 d = p - localPosition_;
    // Unturned, the rotation below only adds signed zeros: that leaves every finite component
    // as it is, except a negative zero, which it may turn positive.
    auto plain = [](float v) { return std::isfinite(v) && !(v == 0.0f && std::signbit(v)); };
    Vector3 unrotated =
        Mathf::IsExactIdentity(localRotation_) && plain(d.x) && plain(d.y) && plain(d.z)
            ? d
            : glm::inverse(localRotation_) * d;
    // An axis scaled to 0 cannot be undone, so it gives 0 instead of infinity or NaN.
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
    // The walk starts at this transform, which therefore counts as its own child; SetParent relies
    // on that to refuse itself as parent.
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
    const auto& roots = gameObject().scene()->roots();
    auto it = std::find_if(roots.begin(), roots.end(),
                           [&](const auto& r) { return r.get() == &gameObject(); });
    return static_cast<int>(it - roots.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    GameObject& p = parent_->gameObject();
    auto& owned = p.ownedChildren_;
    auto it = std::find_if(owned.begin(), owned.end(),
                           [&](const auto& c) { return c.get() == &gameObject(); });
    // Moves one element to the end and keeps the others in order: [A, B, C] with B becomes [A, C,
    // B].
    std::rotate(it, it + 1, owned.end());
    p.TouchHierarchy();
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
    p.TouchHierarchy();
    auto& list = parent_->children_;
    auto lit = std::find(list.begin(), list.end(), this);
    std::rotate(list.begin(), lit, lit + 1);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle

    // Read before the links change, since afterwards the pose would be worked out under the new
    // parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    GameObject& self = gameObject();
    std::unique_ptr<GameObject> owned;
    if (parent_) parent_->gameObject().TouchHierarchy();
    if (parent_) {
        auto& siblings = parent_->gameObject().ownedChildren_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == &self; });
        // From here until it joins a new list, `owned` alone keeps the object alive.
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
        // With no new parent the object stays in its current scene, as the last root.
        self.scene()->AddRoot(std::move(owned));
    }

    self.TouchHierarchy();
    // The local values are the same but the world pose is not. The setters below skip equal
    // values, so they cannot be relied on to mark it stale.
    Invalidate();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3(1, 1, 1);
        auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
        // World scale 2 under a parent of scale 4 becomes local scale 0.5.
        SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)});
    }
    detail::Lifecycle::Refresh(self, false);
}

}  // namespace kolvant
