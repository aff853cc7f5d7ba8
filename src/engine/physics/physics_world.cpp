#include "engine/physics/physics_world.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "engine/core/lifecycle.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace kolvant {

namespace {
Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}
Vector2 V(const b2Vec2& v) {
    return {v.x, v.y};
}

// The world-space core of a box square to the axes (without Box2D's polygon skin).
bool AxisBox(const b2Fixture& f, b2Vec2& lo, b2Vec2& hi) {
    if (f.GetType() != b2Shape::e_polygon) return false;
    const b2Transform& xf = f.GetBody()->GetTransform();
    if (xf.q.s != 0.0f || xf.q.c != 1.0f) return false;
    const auto* poly = static_cast<const b2PolygonShape*>(f.GetShape());
    if (poly->m_count != 4) return false;
    lo = hi = poly->m_vertices[0];
    for (int i = 1; i < 4; ++i) {
        lo = b2Min(lo, poly->m_vertices[i]);
        hi = b2Max(hi, poly->m_vertices[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const b2Vec2& v = poly->m_vertices[i];
        if ((v.x != lo.x && v.x != hi.x) || (v.y != lo.y && v.y != hi.y)) return false;
    }
    lo += xf.p;
    hi += xf.p;
    return true;
}

// b2TestOverlap's answer, without its GJK for boxes square to the axes: the gap between their
// cores decides, except within a hair of the skin distance, where Box2D's test has the last word.
bool FixturesOverlap(const b2Fixture& a, const b2Fixture& b) {
    b2Vec2 aLo, aHi, bLo, bHi;
    if (AxisBox(a, aLo, aHi) && AxisBox(b, bLo, bHi)) {
        const float dx = std::max({0.0f, bLo.x - aHi.x, aLo.x - bHi.x});
        const float dy = std::max({0.0f, bLo.y - aHi.y, aLo.y - bHi.y});
        const float skin = a.GetShape()->m_radius + b.GetShape()->m_radius;
        const float gap2 = dx * dx + dy * dy;
        const float near = skin - 1e-3f, far = skin + 1e-3f;
        if (gap2 < near * near) return true;
        if (gap2 > far * far) return false;
    }
    return b2TestOverlap(a.GetShape(), 0, b.GetShape(), 0, a.GetBody()->GetTransform(),
                         b.GetBody()->GetTransform());
}
}  // namespace

// Box2D calls this from inside Step and from body / fixture removal: it only queues.
class PhysicsWorld::ContactListener final : public b2ContactListener {
public:
    explicit ContactListener(PhysicsWorld& world) : world_(world) {}
    void BeginContact(b2Contact* contact) override { world_.QueueContact(*contact, true); }
    void EndContact(b2Contact* contact) override { world_.QueueContact(*contact, false); }

private:
    PhysicsWorld& world_;
};

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, kDefaultGravity))),
      listener_(std::make_unique<ContactListener>(*this)) {
    world_->SetContactListener(listener_.get());
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the engine drops its systems; if any remain, cut them
    // loose so they do not touch the freed world.
    for (Rigidbody2D* rb : bodies_) {
        rb->body_ = nullptr;
        rb->world_ = nullptr;
        rb->colliders_.clear();
    }
    for (Collider2D* c : colliders_) {
        c->fixture_ = nullptr;
        c->ownBody_ = nullptr;
        c->attached_ = nullptr;
        c->world_ = nullptr;
    }
    world_->SetContactListener(nullptr);
}

PhysicsWorld& PhysicsWorld::Get() {
    Engine& engine = Engine::Current();
    if (auto* w = engine.GetSystem<PhysicsWorld>()) return *w;
    return engine.AddSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find() {
    return Engine::Exists() ? Engine::Current().GetSystem<PhysicsWorld>() : nullptr;
}

Vector2 PhysicsWorld::gravity() const {
    return V(world_->GetGravity());
}
void PhysicsWorld::SetGravity(Vector2 g) {
    world_->SetGravity({g.x, g.y});
}
int PhysicsWorld::bodyCount() const {
    return world_->GetBodyCount();
}

void PhysicsWorld::AddRigidbody(Rigidbody2D& body) {
    bodies_.push_back(&body);
}
void PhysicsWorld::RemoveRigidbody(Rigidbody2D& body) {
    std::erase(bodies_, &body);
}
void PhysicsWorld::AddCollider(Collider2D& collider) {
    colliders_.push_back(&collider);
    sweepStale_ = true;
}

void PhysicsWorld::RemoveCollider(Collider2D& collider) {
    std::erase(colliders_, &collider);
    sweepStale_ = true;
    // A collider leaving ends its overlaps, so the other side hears the exit.
    auto it = std::remove_if(pairs_.begin(), pairs_.end(),
                             [&](const Pair& p) { return p.a == &collider || p.b == &collider; });
    for (auto p = it; p != pairs_.end(); ++p) QueueTrigger(EventKind::TriggerExit, *p->a, *p->b);
    pairs_.erase(it, pairs_.end());
}

void PhysicsWorld::ReattachUnder(Rigidbody2D& body) {
    const Transform& root = body.transform();
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider2D* c = colliders_[i];
        if (&c->transform() == &root || c->transform().IsChildOf(root)) c->Attach();
    }
}

void PhysicsWorld::SyncTransforms() {
    for (Rigidbody2D* rb : bodies_) rb->PushTransform();
    for (Collider2D* c : colliders_) c->Sync();
}

void PhysicsWorld::FixedStep(float dt) {
    if (dt <= 0.0f) return;
    SyncTransforms();

    // Kinematic and dynamic bodies asked to move sweep there during this step.
    for (Rigidbody2D* rb : bodies_) {
        if (!rb->hasMoveTarget_ || !rb->body_) continue;
        if (rb->type_ == RigidbodyType2D::Static) {
            rb->body_->SetTransform({rb->moveTarget_.x, rb->moveTarget_.y}, rb->body_->GetAngle());
            rb->hasMoveTarget_ = false;
            continue;
        }
        b2Vec2 v = rb->body_->GetLinearVelocity();
        rb->velocityBeforeMove_ = V(v);
        b2Vec2 p = rb->body_->GetPosition();
        rb->body_->SetLinearVelocity(
            {(rb->moveTarget_.x - p.x) / dt, (rb->moveTarget_.y - p.y) / dt});
        rb->body_->SetAwake(true);
    }

    world_->Step(dt, velocityIterations, positionIterations);

    for (Rigidbody2D* rb : bodies_) {
        if (rb->hasMoveTarget_ && rb->body_) {
            rb->hasMoveTarget_ = false;
            rb->body_->SetLinearVelocity({rb->velocityBeforeMove_.x, rb->velocityBeforeMove_.y});
        }
        rb->WriteBack();
    }
    for (Rigidbody2D* rb : bodies_)
        if (rb->interpolation != RigidbodyInterpolation2D::None) rb->RecordStepPose();

    UpdateTriggerPairs();
    Deliver();
}

void PhysicsWorld::BeginDraw(float fraction) {
    EndDraw();
    // Every pose is read before any is changed: a body under another one must be judged by
    // where the simulation left it, not by where its parent is drawn.
    shown_.clear();
    for (Rigidbody2D* rb : bodies_) {
        Shown s{rb, {}, {}};
        if (rb->DrawnPose(fraction, s.position, s.rotation)) shown_.push_back(s);
    }
    for (const Shown& s : shown_) {
        s.body->ShowDrawnPose(s.position, s.rotation);
        drawn_.push_back(s.body);
    }
}

void PhysicsWorld::EndDraw() {
    // Children first: each puts back its own local pose, which does not depend on its parent's.
    for (size_t i = drawn_.size(); i-- > 0;) drawn_[i]->HideDrawnPose();
    drawn_.clear();
}

// ---- contacts ----

void PhysicsWorld::QueueContact(b2Contact& contact, bool begin) {
    b2Fixture* fa = contact.GetFixtureA();
    b2Fixture* fb = contact.GetFixtureB();
    // Trigger overlaps come from our own pass, which also covers bodies Box2D never pairs.
    if (fa->IsSensor() || fb->IsSensor()) return;
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;

    Event e{begin ? EventKind::CollisionEnter : EventKind::CollisionExit, a, b,
            a->attachedRigidbody(), b->attachedRigidbody()};
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    e.relativeVelocity = V(bb->GetLinearVelocity() - ba->GetLinearVelocity());
    if (begin) {
        b2WorldManifold wm;
        contact.GetWorldManifold(&wm);
        e.pointCount = std::min(contact.GetManifold()->pointCount, 2);
        for (int i = 0; i < e.pointCount; ++i) e.points[static_cast<size_t>(i)] = V(wm.points[i]);
        e.normal = V(wm.normal);
    }
    pending_.push_back(std::move(e));
}

void PhysicsWorld::QueueTrigger(EventKind kind, Collider2D& a, Collider2D& b) {
    Event e{kind, &a, &b, a.attachedRigidbody(), b.attachedRigidbody()};
    pending_.push_back(std::move(e));
}

bool PhysicsWorld::TriggerPairCounts(const SweepEntry& a, const SweepEntry& b) {
    if (!a.trigger && !b.trigger) return false;
    if ((a.category & b.mask) == 0 || (b.category & a.mask) == 0) return false;
    // Two plain colliders never meet (walls laid over each other stay quiet); anything that
    // carries a rigid body of any type does, including kinematic rows against static lines.
    // Shapes on one body never meet each other.
    return (a.carried || b.carried) && a.body != b.body;
}

void PhysicsWorld::UpdateTriggerPairs() {
    // Box2D's fixture bounds already include the polygon skin that b2TestOverlap allows for;
    // the margin keeps pairs whose bounds only just miss within its tolerance.
    constexpr float kMargin = 0.01f;
    auto bounds = [](Collider2D* c) {
        const b2Fixture& f = *c->fixture_;
        const b2AABB& box = f.GetAABB(0);
        return SweepEntry{box.lowerBound.x - kMargin,
                          box.upperBound.x + kMargin,
                          box.lowerBound.y - kMargin,
                          box.upperBound.y + kMargin,
                          c,
                          f.GetBody(),
                          c->categoryBits_,
                          c->maskBits_,
                          c->isTrigger_,
                          c->attached_ != nullptr};
    };
    // The list keeps last step's order while the same colliders take part: pieces move a
    // little from one step to the next, so an insertion sort restores the order in one pass.
    bool fresh = sweepStale_;
    for (size_t i = 0; !fresh && i < sweep_.size(); ++i) {
        if (!sweep_[i].collider->fixture_)
            fresh = true;
        else
            sweep_[i] = bounds(sweep_[i].collider);
    }
    bool anyTrigger = false;
    if (fresh) {
        sweep_.clear();
        for (Collider2D* c : colliders_)
            if (c->fixture_) sweep_.push_back(bounds(c));
        sweepStale_ = false;
    }
    for (const SweepEntry& e : sweep_) anyTrigger = anyTrigger || e.trigger;
    scratch_.clear();
    if (anyTrigger) {
        for (size_t i = 1; i < sweep_.size(); ++i)
            for (size_t k = i; k > 0 && sweep_[k] < sweep_[k - 1]; --k)
                std::swap(sweep_[k], sweep_[k - 1]);
        const size_t n = sweep_.size();
        for (size_t i = 0; i < n; ++i) {
            const SweepEntry& ei = sweep_[i];
            for (size_t j = i + 1; j < n && sweep_[j].minY <= ei.maxY; ++j) {
                const SweepEntry& ej = sweep_[j];
                if (ej.minX > ei.maxX || ej.maxX < ei.minX) continue;
                if (!TriggerPairCounts(ei, ej)) continue;
                Collider2D* a = ei.collider;
                Collider2D* b = ej.collider;
                if (!FixturesOverlap(*a->fixture_, *b->fixture_)) continue;
                if (a->GetInstanceID() > b->GetInstanceID()) std::swap(a, b);
                scratch_.push_back({a->GetInstanceID(), b->GetInstanceID(), a, b});
            }
        }
    }
    std::sort(scratch_.begin(), scratch_.end());
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());

    // Both lists are sorted: one merge gives the exits and the enters.
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < scratch_.size()) {
        if (j == scratch_.size() || (i < pairs_.size() && pairs_[i] < scratch_[j])) {
            QueueTrigger(EventKind::TriggerExit, *pairs_[i].a, *pairs_[i].b);
            ++i;
        } else if (i == pairs_.size() || scratch_[j] < pairs_[i]) {
            QueueTrigger(EventKind::TriggerEnter, *scratch_[j].a, *scratch_[j].b);
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    pairs_.swap(scratch_);
}

void PhysicsWorld::Deliver() {
    if (inDelivery_) return;  // the outer loop picks up what was queued meanwhile
    inDelivery_ = true;
    while (!pending_.empty()) {
        delivering_.swap(pending_);
        for (const Event& e : delivering_) {
            DeliverSide(e, true);
            DeliverSide(e, false);
        }
        delivering_.clear();
    }
    inDelivery_ = false;
}

void PhysicsWorld::DeliverSide(const Event& e, bool sideA) {
    Collider2D* self = sideA ? e.a.get() : e.b.get();
    Collider2D* other = sideA ? e.b.get() : e.a.get();
    if (!self || !other) return;
    Rigidbody2D* selfBody = sideA ? e.bodyA.get() : e.bodyB.get();
    Rigidbody2D* otherBody = sideA ? e.bodyB.get() : e.bodyA.get();

    // The collider's own object hears it, and so does its body's object when that differs.
    targets_.clear();
    auto collect = [&](GameObject& o) {
        for (const auto& c : o.components())
            if (Behaviour* b = c->AsBehaviour()) targets_.emplace_back(b);
    };
    collect(self->gameObject());
    if (selfBody && &selfBody->gameObject() != &self->gameObject()) collect(selfBody->gameObject());
    if (targets_.empty()) return;

    const bool collision =
        e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionExit;
    Collision2D info;
    if (collision) {
        info.collider = other;
        info.otherCollider = self;
        info.gameObject = &other->gameObject();
        info.rigidbody = otherBody;
        info.relativeVelocity = sideA ? e.relativeVelocity : -e.relativeVelocity;
        // Box2D's normal points from a to b; each side sees it pointing at itself.
        Vector2 n = sideA ? -e.normal : e.normal;
        for (int i = 0; i < e.pointCount; ++i)
            info.AddContact({e.points[static_cast<size_t>(i)], n});
    }

    // Delivery never nests, so the member list is ours; Refs guard against callbacks that
    // destroy or disable what comes later in it.
    for (const Ref<Behaviour>& ref : targets_) {
        Behaviour* b = ref.get();
        if (!b || !b->isActiveAndEnabled()) continue;
        Collider2D* o = sideA ? e.b.get() : e.a.get();
        if (!o) break;
        switch (e.kind) {
            case EventKind::TriggerEnter:
                detail::Lifecycle::TriggerEnter(*b, *o);
                break;
            case EventKind::TriggerExit:
                detail::Lifecycle::TriggerExit(*b, *o);
                break;
            case EventKind::CollisionEnter:
                detail::Lifecycle::CollisionEnter(*b, info);
                break;
            case EventKind::CollisionExit:
                detail::Lifecycle::CollisionExit(*b, info);
                break;
        }
    }
}

}  // namespace kolvant
