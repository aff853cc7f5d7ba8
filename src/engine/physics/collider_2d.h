// Colliders: a shape on the nearest enabled Rigidbody2D among the object and its parents, or,
// when there is none, on a static body of its own that follows the transform.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;
class b2Fixture;

namespace kolvant {

class PhysicsWorld;
class Rigidbody2D;

class Collider2D : public Component {
public:
    ~Collider2D() override;

    /// A trigger reports overlaps (OnTriggerEnter2D/Exit2D) and never pushes anything.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    /// Centre of the shape in the object's local space.
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 offset);

    /// The body this collider moves with, or null for a collider on its own static body.
    Rigidbody2D* attachedRigidbody() const { return attached_; }

    /// Filtering: two colliders meet when each one's category is in the other's mask.
    uint16_t categoryBits() const { return categoryBits_; }
    void SetCategoryBits(uint16_t bits);
    uint16_t maskBits() const { return maskBits_; }
    void SetMaskBits(uint16_t bits);

    float friction() const { return friction_; }
    void SetFriction(float friction);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float bounciness);

    /// True while the collider is part of the simulation.
    bool simulated() const { return fixture_ != nullptr; }

protected:
    Collider2D() = default;

    /// Size of the box in the object's local space, before the transform's scale. Changes
    /// (and changes of offset or scale) reach the simulation at the next step.
    virtual Vector2 shapeSize() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;

    struct Geometry {
        Vector2 center{0, 0};
        Vector2 halfExtents{0, 0};
        float angle = 0;
        bool operator==(const Geometry&) const = default;
    };

    /// Finds the body to sit on and (re)creates the fixture there.
    void Attach();
    /// Removes the fixture (and the own body); pairs are left to the caller.
    void Detach();
    void CreateFixture();
    void DestroyFixture();
    Geometry ComputeGeometry() const;
    /// Follows transform and shape changes; called before each step.
    void Sync();
    b2Body* body() const;

    bool isTrigger_ = false;
    Vector2 offset_{0, 0};
    uint16_t categoryBits_ = 0x0001;
    uint16_t maskBits_ = 0xFFFF;
    float friction_ = 0.4f;
    float bounciness_ = 0.0f;

    PhysicsWorld* world_ = nullptr;
    Rigidbody2D* attached_ = nullptr;
    b2Body* ownBody_ = nullptr;  // static body when no rigid body carries us
    b2Fixture* fixture_ = nullptr;
    Geometry geometry_;
    // Pose of the own body's transform at the last sync, and its version.
    uint64_t syncedVersion_ = 0;
    Vector3 syncedPosition_{0, 0, 0};
    float syncedAngle_ = 0;
    // What the geometry was last worked out from; while it holds, a sync has nothing to do.
    // A shape on a body at its own transform (its own static body included) does not depend on
    // the pose, only on the scale, so a moving piece keeps its key.
    struct SyncKey {
        uint64_t pose = 0, bodyPose = 0;
        Vector3 scale{0, 0, 0};
        Vector2 offset{0, 0}, size{0, 0};
        bool operator==(const SyncKey&) const = default;
    };
    SyncKey CurrentSyncKey() const;
    SyncKey syncKey_;
};

}  // namespace kolvant
