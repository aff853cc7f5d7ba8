/*
 * Gives each enabled collider one Box2D fixture and keeps it in step with its transform. Attach
 * puts the fixture on the nearest active Rigidbody2D at or above the object, or on a static body
 * the collider owns, and Detach undoes this. ComputeGeometry expresses the box in that body's
 * frame. Sync then compares a key of the inputs with the last one and reshapes the fixture only if
 * the result differs. Setters store their value first, so it also reaches fixtures created later.
 */
#include "engine/physics/collider_2d.h"

#include <cmath>

#include <box2d/box2d.h>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/physics/transform_2d.h"

namespace kolvant {

namespace {
// Box2D cannot take a box without area; this is its own contact tolerance.
constexpr float kMinHalfExtent = 0.005f;

float Sanitize(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
}  // namespace

Collider2D::~Collider2D() = default;

// Null while detached. At most one of the two is set, since Attach creates ownBody_ only when it
// finds no rigidbody.
b2Body* Collider2D::body() const {
    if (attached_) return attached_->body_;
    return ownBody_;
}

void Collider2D::OnEnable() {
    world_ = &PhysicsWorld::Get();
    world_->AddCollider(*this);
    Attach();
}

void Collider2D::OnDisable() {
    if (!world_) return;
    world_->RemoveCollider(*this);
    Detach();
}

void Collider2D::OnDestroy() {
    // Exits queued by our removal still name us: hand them out while we exist.
    if (world_) world_->Deliver();
}

void Collider2D::Attach() {
    if (!world_) return;
    Rigidbody2D* nearest = nullptr;
    for (GameObject* o = &gameObject(); o && !nearest; o = o->Parent())
        if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled() && rb->body_)
            nearest = rb;
    // Nothing to do if the fixture already sits on the right body, including our own static one,
    // where both pointers are null. Going on would rebuild it and restart its contacts.
    if (fixture_ && nearest == attached_) return;

    Detach();
    attached_ = nearest;
    if (!attached_) {
        const Transform& t = transform();
        // Remembers the pose the body is created with, so Sync moves it only after a real change.
        syncedPosition_ = t.position();
        syncedAngle_ = physics::AngleOf(t.rotation());
        syncedVersion_ = t.poseVersion();
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(Sanitize(syncedPosition_.x), Sanitize(syncedPosition_.y));
        def.angle = Sanitize(syncedAngle_);
        ownBody_ = world_->world().CreateBody(&def);
    }
    CreateFixture();
    if (attached_) {
        attached_->colliders_.push_back(this);
        attached_->ApplyMass();
    }
}

void Collider2D::Detach() {
    // The fixture goes first, while its body still exists: destroying a Box2D body frees its
    // fixtures too and would leave fixture_ dangling.
    DestroyFixture();
    if (attached_) {
        Rigidbody2D* rb = attached_;
        attached_ = nullptr;
        std::erase(rb->colliders_, this);
        rb->ApplyMass();
    }
    if (ownBody_) {
        world_->world().DestroyBody(ownBody_);
        ownBody_ = nullptr;
    }
}

void Collider2D::CreateFixture() {
    b2Body* b = body();
    if (!b) return;
    geometry_ = ComputeGeometry();
    syncKey_ = {};  // the next sync looks again
    b2PolygonShape shape;
    shape.SetAsBox(geometry_.halfExtents.x, geometry_.halfExtents.y,
                   {geometry_.center.x, geometry_.center.y}, geometry_.angle);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1.0f;
    def.friction = friction_;
    def.restitution = bounciness_;
    def.isSensor = isTrigger_;
    def.filter.categoryBits = categoryBits_;
    def.filter.maskBits = maskBits_;
    // Lets code that is handed a fixture find its collider again.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixture_ = b->CreateFixture(&def);
    if (world_) world_->sweepStale_ = true;  // the trigger pass meets the new fixture
}

void Collider2D::DestroyFixture() {
    if (!fixture_) return;
    b2Fixture* f = fixture_;
    // Cleared before the call because Box2D can report ended contacts from inside DestroyFixture.
    fixture_ = nullptr;
    f->GetBody()->DestroyFixture(f);
}

Collider2D::Geometry Collider2D::ComputeGeometry() const {
    const Transform& t = transform();
    Vector3 scale = t.lossyScale();
    Vector2 size = shapeSize();
    Geometry g;
    // The absolute value lets a mirrored object keep a valid box: size 2 at scale -1.5 gives a
    // half extent of 1.5. A size of 0 gives the minimum, 0.005.
    g.halfExtents = {std::max(kMinHalfExtent, Sanitize(std::fabs(size.x * scale.x)) * 0.5f),
                     std::max(kMinHalfExtent, Sanitize(std::fabs(size.y * scale.y)) * 0.5f)};
    if (!attached_ || &attached_->transform() == &t) {
        // The body sits at our transform: only the offset, scaled with us, is left.
        g.center = {Sanitize(offset_.x * scale.x), Sanitize(offset_.y * scale.y)};
        return g;
    }
    // On a parent's body: where our centre lies in that body's frame.
    const Transform& bt = attached_->transform();
    Vector3 worldCenter = t.TransformPoint({offset_.x, offset_.y, 0});
    Vector3 bodyPos = bt.position();
    float bodyAngle = physics::AngleOf(bt.rotation());
    // An unturned body spares the trigonometry: cos(±0) is 1 and sin(±0) is ±0.
    const bool unturned = bodyAngle == 0.0f;
    float c = unturned ? 1.0f : std::cos(-bodyAngle);
    float s = unturned ? -bodyAngle : std::sin(-bodyAngle);
    // Rotates the offset from the body by minus its angle. For a body at (1, 0) turned 90 degrees
    // and a centre at (1, 2), the offset (0, 2) becomes (2, 0).
    float dx = worldCenter.x - bodyPos.x, dy = worldCenter.y - bodyPos.y;
    g.center = {Sanitize(c * dx - s * dy), Sanitize(s * dx + c * dy)};
    g.angle = Sanitize(physics::AngleOf(t.rotation()) - bodyAngle);
    return g;
}

// Holds what ComputeGeometry depends on. When the body sits at our own transform, the pose does
// not affect the local shape, so the versions stay 0 and plain movement causes no recomputing.
Collider2D::SyncKey Collider2D::CurrentSyncKey() const {
    const Transform& t = transform();
    if (!attached_ || &attached_->transform() == &t)
        return {0, 0, t.lossyScale(), offset_, shapeSize()};
    return {t.poseVersion(), attached_->transform().poseVersion(), t.lossyScale(), offset_,
            shapeSize()};
}

void Collider2D::Sync() {
    if (!fixture_) return;
    b2Body* b = body();
    // Only our own static body is moved here. A pose that is not finite is skipped, leaving the
    // body where it was.
    if (ownBody_ && transform().poseVersion() != syncedVersion_) {
        const Transform& t = transform();
        syncedVersion_ = t.poseVersion();
        Vector3 p = t.position();
        float a = physics::AngleOf(t.rotation());
        if ((p != syncedPosition_ || a != syncedAngle_) && std::isfinite(p.x) &&
            std::isfinite(p.y) && std::isfinite(a)) {
            syncedPosition_ = p;
            syncedAngle_ = a;
            ownBody_->SetTransform({p.x, p.y}, a);
        }
    }
    const SyncKey key = CurrentSyncKey();
    if (key == syncKey_) return;
    syncKey_ = key;
    Geometry g = ComputeGeometry();
    // The key can change without the shape changing, as when a parent body and this object move
    // together.
    if (g == geometry_) return;
    // Reshape in place: rebuilding the fixture would end and restart its contacts.
    geometry_ = g;
    auto* shape = static_cast<b2PolygonShape*>(fixture_->GetShape());
    shape->SetAsBox(g.halfExtents.x, g.halfExtents.y, {g.center.x, g.center.y}, g.angle);
    b->SetTransform(b->GetPosition(), b->GetAngle());  // refreshes the broad-phase bounds
    if (attached_) {
        // The shape was edited behind Box2D's back, so the body's mass data must be computed again
        // from its fixtures.
        b->ResetMassData();
        attached_->ApplyMass();
    }
}

void Collider2D::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    if (!fixture_) return;
    // A fresh fixture, so touching bodies report a proper begin with contact points.
    DestroyFixture();
    CreateFixture();
    if (attached_) attached_->ApplyMass();
}

// Only stores the value. The offset is part of the sync key, so the next Sync sees the change and
// reshapes the fixture.
void Collider2D::SetOffset(Vector2 offset) {
    offset_ = offset;
}

void Collider2D::SetCategoryBits(uint16_t bits) {
    categoryBits_ = bits;
    if (!fixture_) return;
    // Starts from the current filter so that the mask and group keep their values.
    b2Filter f = fixture_->GetFilterData();
    f.categoryBits = bits;
    fixture_->SetFilterData(f);
}

void Collider2D::SetMaskBits(uint16_t bits) {
    maskBits_ = bits;
    if (!fixture_) return;
    b2Filter f = fixture_->GetFilterData();
    f.maskBits = bits;
    fixture_->SetFilterData(f);
}

void Collider2D::SetFriction(float friction) {
    // Negative and non-finite values become 0.
    friction_ = std::max(0.0f, Sanitize(friction));
    if (fixture_) fixture_->SetFriction(friction_);
}

void Collider2D::SetBounciness(float bounciness) {
    bounciness_ = std::max(0.0f, Sanitize(bounciness));
    if (fixture_) fixture_->SetRestitution(bounciness_);
}

}  // namespace kolvant
