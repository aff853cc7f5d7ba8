// What a behaviour learns about a solid contact: the other side, its velocity and the points.
#pragma once

#include <vector>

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
    std::vector<ContactPoint2D> contacts; // empty on exit

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint2D& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace kolvant
