// A 2D rigid body. Its settings live here so they can be given before the body exists; the
// Box2D body is created when the component is enabled and removed when it is disabled.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;

namespace kolvant {

class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
/// How a body is drawn between physics steps.
enum class RigidbodyInterpolation2D { None, Interpolate };
enum class ForceMode2D { Force, Impulse };

class Rigidbody2D final : public Component {
public:
    Rigidbody2D() = default;
    ~Rigidbody2D() override;

    /// May change at any time; a static body stops at once.
    RigidbodyType2D bodyType() const { return type_; }
    void SetBodyType(RigidbodyType2D type);

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    /// Linear damping: each step the velocity is divided by (1 + step × drag).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);

    Vector2 velocity() const;
    void SetVelocity(Vector2 velocity);
    /// Degrees per second.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    /// The body's mass whatever its colliders' sizes (must be positive).
    float mass() const { return mass_; }
    void SetMass(float mass);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);

    /// Force mode acts over the next step; impulse mode changes the velocity at once.
    /// Only dynamic bodies respond.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vector2 force, Vector2 worldPoint,
                            ForceMode2D mode = ForceMode2D::Force);
    /// Moves the body to `worldPosition` during the next step, sweeping through what lies
    /// between (a static body jumps there).
    void MovePosition(Vector2 worldPosition);

    /// Centre of mass in the body's local space, and in the world.
    Vector2 centerOfMass() const;
    Vector2 worldCenterOfMass() const;
    /// The body's position as the simulation has it (the transform's until the first step).
    Vector2 position() const;
    /// Rotation about z in degrees.
    float rotation() const;

    /// Interpolate: drawn between the poses of the last two physics steps, by how far the frame
    /// has run past the last one, so motion is smooth at any frame rate. Gameplay only ever
    /// sees the simulated pose; a pose set by code shows at once.
    RigidbodyInterpolation2D interpolation = RigidbodyInterpolation2D::None;
    /// Where the body is drawn `fraction` of a step past the last one (its transform's
    /// position when it is not interpolated, or code moved it since that step).
    Vector3 InterpolatedPosition(float fraction) const;

    /// False while the component is disabled: the body then takes no part in the simulation.
    bool simulated() const { return body_ != nullptr; }
    bool IsAwake() const;
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Collider2D;

    void ApplyMass();
    /// Moves the body to its transform when code moved the transform since the last sync.
    void PushTransform();
    bool HasSolidFixture() const;
    /// Copies a pose the simulation changed back to the transform.
    void WriteBack();
    void RememberBodyPose();
    /// Where code put the body (or where it was enabled) stands for the last step's pose: the
    /// next step moves on from there, so a teleport never shows as a slide.
    void HoldStepPose();
    /// After a step: the pose it left, and the one before it.
    void RecordStepPose();
    /// The pose to draw, when the body is between two step poses of its own.
    bool DrawnPose(float fraction, Vector3& position, Quaternion& rotation) const;
    /// While a frame is drawn: shows a drawn pose, then puts the local pose back exactly.
    void ShowDrawnPose(const Vector3& position, const Quaternion& rotation);
    void HideDrawnPose();

    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    float gravityScale_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float mass_ = 1.0f;
    bool freezeRotation_ = false;
    Vector2 velocity_{0, 0};     // kept while the body does not exist
    float angularVelocity_ = 0;  // radians per second, likewise

    b2Body* body_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    std::vector<Collider2D*> colliders_;  // attached and enabled
    std::vector<Collider2D*> carried_;    // OnDisable's scratch

    // The transform pose at the last sync, to tell code moves from our own writes.
    uint64_t syncedVersion_ = 0;  // its pose version: while it holds, nothing moved
    Vector3 syncedPosition_{0, 0, 0};
    Quaternion syncedRotation_{1, 0, 0, 0};  // the rotation syncedAngle_ was read from
    float syncedAngle_ = 0;
    // The body pose at the last sync, to tell when the simulation moved it.
    Vector2 bodyPosition_{0, 0};
    float bodyAngle_ = 0;

    // The transform's world pose after the last two steps, for interpolated drawing.
    Vector3 stepFromPosition_{0, 0, 0}, stepToPosition_{0, 0, 0};
    Quaternion stepFromRotation_{1, 0, 0, 0}, stepToRotation_{1, 0, 0, 0};
    bool hasStepPose_ = false;
    uint64_t recordedVersion_ = 0;  // the transform's pose version at the last record
    Vector3 heldLocalPosition_{0, 0, 0};
    Quaternion heldLocalRotation_{1, 0, 0, 0};

    bool hasMoveTarget_ = false;
    Vector2 moveTarget_{0, 0};
    Vector2 velocityBeforeMove_{0, 0};
};

}  // namespace kolvant
