// What a behaviour learns about a solid contact: the other side, its velocity and the points.
#pragma once

#include <array>
#include <stdexcept>

#include "engine/core/math.h"

namespace kolvant {

class Collider2D;
class GameObject;
class Rigidbody2D;

struct ContactPoint2D {
    Vector2 point;   // world position
    Vector2 normal;  // unit, pointing from the other collider towards this one
};

struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // this side's collider
    GameObject* gameObject = nullptr;     // the other object
    Rigidbody2D* rigidbody = nullptr;     // the other body, may be null
    Vector2 relativeVelocity{0, 0};       // the other body's velocity minus this one's

    /// None on exit; a 2D manifold has at most two.
    int contactCount() const { return count_; }
    const ContactPoint2D& GetContact(int i) const {
        if (i < 0 || i >= count_) throw std::out_of_range("Collision2D::GetContact");
        return points_[static_cast<size_t>(i)];
    }
    /// Points past the second are dropped.
    void AddContact(const ContactPoint2D& c) {
        if (count_ < static_cast<int>(points_.size())) points_[static_cast<size_t>(count_++)] = c;
    }

private:
    // Held inline: contacts arrive every step and must not touch the heap.
    std::array<ContactPoint2D, 2> points_{};
    int count_ = 0;
};

}  // namespace kolvant
