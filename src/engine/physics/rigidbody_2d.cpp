/*
 * Keeps one Box2D body matched to its object's transform. Enabling creates the body, and disabling
 * saves its velocities and destroys it. In each fixed step PhysicsWorld first has PushTransform
 * carry moves made by code into the body, then steps Box2D, then has WriteBack carry the simulated
 * motion out. Two remembered poses, the transform's and the body's, let each direction tell its
 * own news from an echo of the other. Interpolated bodies also keep the poses of the last two
 * steps, which are blended while a frame is drawn and then undone.
 */
#include "engine/physics/rigidbody_2d.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include <box2d/box2d.h>

#include "engine/core/log.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/transform_2d.h"

namespace kolvant {

namespace {
b2BodyType ToBox2D(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}
// Replaces NaN and infinity, which Box2D asserts against or would spread through the simulation.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::OnEnable() {
    world_ = &PhysicsWorld::Get();
    const Transform& t = transform();
    syncedPosition_ = t.position();
    syncedRotation_ = t.rotation();
    syncedAngle_ = physics::AngleOf(syncedRotation_);
    // The remembered version matches the pose just read, so the first PushTransform does nothing
    // unless code moves the object in between.
    syncedVersion_ = t.poseVersion();

    b2BodyDef def;
    def.type = ToBox2D(type_);
    def.position.Set(Finite(syncedPosition_.x, 0), Finite(syncedPosition_.y, 0));
    def.angle = Finite(syncedAngle_, 0);
    // Velocities set or saved while there was no body take effect here, so a body switched off and
    // on resumes its motion.
    def.linearVelocity.Set(velocity_.x, velocity_.y);
    def.angularVelocity = angularVelocity_;
    def.linearDamping = drag_;
    def.angularDamping = angularDrag_;
    def.gravityScale = gravityScale_;
    def.fixedRotation = freezeRotation_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = world_->world().CreateBody(&def);
    RememberBodyPose();
    HoldStepPose();
    world_->AddRigidbody(*this);
    // Colliders below us that sat on a parent's body or on their own now move with us.
    world_->ReattachUnder(*this);
    // Comes after the colliders have attached, because centre and inertia are taken from the
    // fixtures on the body.
    ApplyMass();
}

void Rigidbody2D::OnDisable() {
    if (!world_) return;
    if (body_) {
        // Once the body is gone, the getters answer from these fields and OnEnable starts the next
        // body with them.
        velocity_ = {body_->GetLinearVelocity().x, body_->GetLinearVelocity().y};
        angularVelocity_ = body_->GetAngularVelocity();
    }
    world_->RemoveRigidbody(*this);
    // Our colliders find another body, unless their whole subtree is going inactive with us.
    // Both lists keep their capacity, so a row switched off and on again allocates nothing.
    carried_.assign(colliders_.begin(), colliders_.end());
    colliders_.clear();
    // Must come before DestroyBody, which frees any fixtures still on the body and would leave the
    // colliders with dangling pointers.
    for (Collider2D* c : carried_) c->Detach();
    b2Body* body = body_;
    body_ = nullptr;
    world_->world().DestroyBody(body);
    if (gameObject().activeInHierarchy())
        for (Collider2D* c : carried_)
            if (c->isActiveAndEnabled()) c->Attach();
    carried_.clear();
    hasMoveTarget_ = false;
    hasStepPose_ = false;
}

// Hands out queued events now, while the objects they refer to can still be reached; DeliverSide
// drops an event whose collider is gone. If a callback led here, Deliver returns at once and the
// outer loop continues the work.
void Rigidbody2D::OnDestroy() {
    if (world_) world_->Deliver();
}

// Needed after whatever makes Box2D recompute mass from the fixtures, since that discards mass_.
// Repeating it is harmless: the ratio is then 1.
void Rigidbody2D::ApplyMass() {
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    b2MassData md;
    body_->GetMassData(&md);
    // Box2D derives mass from area; keep its centre and inertia shape, scaled to our mass.
    if (md.mass > 0.0f) {
        // Inertia grows in proportion to mass: a body computed as mass 4 with inertia 8, given
        // mass_ 2, ends with inertia 4.
        md.I *= mass_ / md.mass;
    } else {
        // With no mass from fixtures there is no shape to scale: the mass sits at the body's
        // origin, and zero inertia means torque does not turn it.
        md.center.SetZero();
        md.I = 0.0f;
    }
    md.mass = mass_;
    body_->SetMassData(&md);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (type == type_) return;
    type_ = type;
    if (type == RigidbodyType2D::Static) {
        velocity_ = {0, 0};
        angularVelocity_ = 0;
        hasMoveTarget_ = false;
    }
    if (!body_) return;
    body_->SetType(ToBox2D(type));
    // SetType resets the mass data, so our mass goes back on.
    ApplyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale_ = Finite(scale, 1.0f);
    if (body_) body_->SetGravityScale(gravityScale_);
}

void Rigidbody2D::SetDrag(float drag) {
    drag_ = std::max(0.0f, Finite(drag, 0.0f));
    if (body_) body_->SetLinearDamping(drag_);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    angularDrag_ = std::max(0.0f, Finite(drag, 0.0f));
    if (body_) body_->SetAngularDamping(angularDrag_);
}

Vector2 Rigidbody2D::velocity() const {
    if (!body_) return velocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
    if (type_ == RigidbodyType2D::Static) return;
    velocity_ = v;
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    // Stored and simulated in radians per second; callers see degrees.
    return (body_ ? body_->GetAngularVelocity() : angularVelocity_) * Mathf::Rad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    // Box2D would still turn a body with locked rotation by a velocity set directly.
    if (!std::isfinite(degreesPerSecond) || type_ == RigidbodyType2D::Static || freezeRotation_)
        return;
    angularVelocity_ = degreesPerSecond * Mathf::Deg2Rad;
    if (body_) body_->SetAngularVelocity(angularVelocity_);
}

void Rigidbody2D::SetMass(float mass) {
    // The negated comparison also catches NaN, for which every ordering test is false.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        Log::Warning("Rigidbody2D mass must be positive and finite; using 0.0001");
        mass = 0.0001f;
    }
    mass_ = mass;
    ApplyMass();
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (freeze) angularVelocity_ = 0;
    if (!body_) return;
    if (freeze) body_->SetAngularVelocity(0);
    body_->SetFixedRotation(freeze);
    // Changing the lock makes Box2D rebuild mass and inertia from the fixtures.
    ApplyMass();
}

// A force acts over the next step, an impulse at once: on mass 2, force 10 over 0.02 s adds 0.1 to
// the speed, impulse 10 adds 5. Without a body the call is dropped, not kept for later.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!body_ || !std::isfinite(force.x) || !std::isfinite(force.y)) return;
    if (mode == ForceMode2D::Impulse)
        body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    else
        body_->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 p, ForceMode2D mode) {
    if (!body_ || !std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(p.x) ||
        !std::isfinite(p.y))
        return;
    if (mode == ForceMode2D::Impulse)
        body_->ApplyLinearImpulse({force.x, force.y}, {p.x, p.y}, true);
    else
        body_->ApplyForce({force.x, force.y}, {p.x, p.y}, true);
}

// Only records the target; a later call before the step replaces it. FixedStep turns it into a
// velocity, so 1 unit in 0.02 s becomes 50 units per second, and puts the earlier velocity back
// afterwards. A static body is placed there directly.
void Rigidbody2D::MovePosition(Vector2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    hasMoveTarget_ = true;
    moveTarget_ = p;
}

Vector2 Rigidbody2D::centerOfMass() const {
    if (!body_) return {0, 0};
    b2Vec2 c = body_->GetLocalCenter();
    return {c.x, c.y};
}

Vector2 Rigidbody2D::worldCenterOfMass() const {
    if (!body_) {
        Vector3 p = transform().position();
        return {p.x, p.y};
    }
    b2Vec2 c = body_->GetWorldCenter();
    return {c.x, c.y};
}

// Reads the body, so a transform moved by code shows here only after the next sync.
Vector2 Rigidbody2D::position() const {
    if (!body_) {
        Vector3 p = transform().position();
        return {p.x, p.y};
    }
    b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    // The body's angle counts full turns and can pass 360 degrees; an angle taken from a
    // quaternion cannot.
    return (body_ ? body_->GetAngle() : physics::AngleOf(transform().rotation())) * Mathf::Rad2Deg;
}

bool Rigidbody2D::IsAwake() const {
    return body_ && body_->IsAwake();
}
void Rigidbody2D::WakeUp() {
    if (body_) body_->SetAwake(true);
}

// Marks the body's current pose as known, so WriteBack reacts only to movement made after this.
// Needs a live body.
void Rigidbody2D::RememberBodyPose() {
    b2Vec2 p = body_->GetPosition();
    bodyPosition_ = {p.x, p.y};
    bodyAngle_ = body_->GetAngle();
}

bool Rigidbody2D::HasSolidFixture() const {
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        if (!f->IsSensor()) return true;
    return false;
}

void Rigidbody2D::PushTransform() {
    if (!body_) return;
    const Transform& t = transform();
    // Most bodies stay put from one step to the next: one version compare says so.
    const uint64_t version = t.poseVersion();
    if (version == syncedVersion_) return;
    // Stored before the checks below, so a pose refused as not finite is not examined again until
    // the transform changes.
    syncedVersion_ = version;
    Vector3 p = t.position();
    // Most moved bodies are not turned: spare them the angle's atan2.
    const Quaternion q = t.rotation();
    float a = q == syncedRotation_ ? syncedAngle_ : physics::AngleOf(q);
    if (p == syncedPosition_ && a == syncedAngle_) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(a)) return;
    syncedPosition_ = p;
    syncedRotation_ = q;
    syncedAngle_ = a;
    body_->SetTransform({p.x, p.y}, a);
    // Both step poses become the new one, so a jump made by code is not drawn as a glide.
    HoldStepPose();
    // A moved body wakes so its contacts are brought up to date. A kinematic body that only
    // carries triggers has nothing to wake for: the trigger pass reads its bounds, which
    // SetTransform refreshed, and keeping it asleep spares the solver a body per moved piece.
    if (body_->GetType() == b2_dynamicBody ||
        (body_->GetType() == b2_kinematicBody && HasSolidFixture()))
        body_->SetAwake(true);
    RememberBodyPose();
}

void Rigidbody2D::WriteBack() {
    if (!body_ || body_->GetType() == b2_staticBody) return;
    b2Vec2 bp = body_->GetPosition();
    float ba = body_->GetAngle();
    // Exact comparison is intended: a body the step did not move leaves its transform untouched.
    if (bp.x == bodyPosition_.x && bp.y == bodyPosition_.y && ba == bodyAngle_) return;
    Transform& t = transform();
    Vector3 current = t.position();
    // Box2D knows no depth, so z stays as it was.
    t.SetPosition({bp.x, bp.y, current.z});
    // Only the change in angle is applied, about world z, which keeps any tilt the object has:
    // from 0.5 to 0.6 radians the transform turns by 0.1.
    if (ba != bodyAngle_)
        t.SetRotation(glm::angleAxis(ba - bodyAngle_, Vector3(0, 0, 1)) * t.rotation());
    // Read back from the transform, so the next PushTransform does not mistake this write for a
    // move by code.
    syncedPosition_ = t.position();
    syncedRotation_ = t.rotation();
    syncedAngle_ = physics::AngleOf(syncedRotation_);
    syncedVersion_ = t.poseVersion();
    bodyPosition_ = {bp.x, bp.y};
    bodyAngle_ = ba;
}

void Rigidbody2D::HoldStepPose() {
    const Transform& t = transform();
    stepFromPosition_ = stepToPosition_ = t.position();
    stepFromRotation_ = stepToRotation_ = t.rotation();
    hasStepPose_ = true;
}

void Rigidbody2D::RecordStepPose() {
    if (!hasStepPose_) HoldStepPose();
    const Transform& t = transform();
    // A body at rest through two steps has nothing new to record.
    const uint64_t version = t.poseVersion();
    // An unchanged version is not enough: a body that went from 0 to 1 and then stopped still has
    // 0 as its start, and needs one more record to make both poses 1.
    if (version == recordedVersion_ && stepFromPosition_ == stepToPosition_ &&
        stepFromRotation_ == stepToRotation_)
        return;
    recordedVersion_ = version;
    stepFromPosition_ = stepToPosition_;
    stepFromRotation_ = stepToRotation_;
    stepToPosition_ = t.position();
    stepToRotation_ = t.rotation();
}

bool Rigidbody2D::DrawnPose(float fraction, Vector3& position, Quaternion& rotation) const {
    if (interpolation != RigidbodyInterpolation2D::Interpolate || !body_ || !hasStepPose_)
        return false;
    if (stepFromPosition_ == stepToPosition_ && stepFromRotation_ == stepToRotation_) return false;
    // Code moved it after the step (a reset in Update, a carrier that moves every frame):
    // where code put it is what shows.
    const Transform& t = transform();
    if (t.position() != stepToPosition_ || t.rotation() != stepToRotation_) return false;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // The drawn pose lies between the last two steps: from 2 to 4 at fraction 0.25 gives 2.5.
    position = stepFromPosition_ + (stepToPosition_ - stepFromPosition_) * fraction;
    rotation = stepFromRotation_ == stepToRotation_
                   ? stepToRotation_
                   : glm::slerp(stepFromRotation_, stepToRotation_, fraction);
    return true;
}

Vector3 Rigidbody2D::InterpolatedPosition(float fraction) const {
    Vector3 p;
    Quaternion q;
    return DrawnPose(fraction, p, q) ? p : transform().position();
}

void Rigidbody2D::ShowDrawnPose(const Vector3& position, const Quaternion& rotation) {
    Transform& t = transform();
    // The local pose is held because it stays right even while a parent is drawn elsewhere.
    heldLocalPosition_ = t.localPosition();
    heldLocalRotation_ = t.localRotation();
    t.SetPosition(position);
    if (rotation != t.rotation()) t.SetRotation(rotation);
}

void Rigidbody2D::HideDrawnPose() {
    transform().RestoreLocalPose(heldLocalPosition_, heldLocalRotation_);
}

}  // namespace kolvant
