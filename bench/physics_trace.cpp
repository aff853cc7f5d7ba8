/*
 * Turns live play into records of every body per physics step, then drives a fresh Box2D world
 * from them. While recording, two engine systems straddle the physics step: the first saves the
 * velocities of dynamic bodies before the solver changes them, the second joins those to each
 * body's state afterwards. A body is known by a slot number, by which the replay finds its own
 * copy, and its shapes are stored apart and referred to by index. On replay, placing, creating and
 * destroying bodies is kept out of the step itself, so preparation must come before each step.
 */
#include "physics_trace.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace kolvant::bench {

namespace {
// Box2D reads user data only through non-const accessors.
uintptr_t OwnerOf(const b2Body& body) {
    auto& b = const_cast<b2Body&>(body);
    // The first fixture's user data stands in when the body has none; 0 means neither has any.
    // AfterStep pairs this value with the body's address, so a new body at a reused address but
    // with another owner gets its own slot.
    if (uintptr_t p = b.GetUserData().pointer) return p;
    b2Fixture* f = b.GetFixtureList();
    return f ? f->GetUserData().pointer : 0;
}

// Compares floats exactly, and vertices in order, so the smallest reshaping counts as a new shape.
bool SameShape(const b2PolygonShape& a, const b2PolygonShape& b) {
    if (a.m_count != b.m_count || a.m_radius != b.m_radius) return false;
    for (int i = 0; i < a.m_count; ++i)
        if (a.m_vertices[i].x != b.m_vertices[i].x || a.m_vertices[i].y != b.m_vertices[i].y)
            return false;
    return true;
}

bool SameFilter(const b2Filter& a, const b2Filter& b) {
    return a.categoryBits == b.categoryBits && a.maskBits == b.maskBits &&
           a.groupIndex == b.groupIndex;
}

// The recorder's two halves: one steps just before the physics world, one just after it.
struct StepOpening final : EngineSystem {
    static constexpr SystemOrder kOrder{FramePhase::FixedStep, PhysicsWorld::kOrder.rank - 1};
    // Idle while null: Record sets the pointer for the length of a recording and clears it
    // afterwards.
    PhysicsTrace* trace = nullptr;
    void FixedStep(float) override {
        if (PhysicsWorld* w = PhysicsWorld::Find(); trace && w) trace->BeforeStep(w->box2d());
    }
};
struct StepClosing final : EngineSystem {
    static constexpr SystemOrder kOrder{FramePhase::FixedStep, PhysicsWorld::kOrder.rank + 1};
    PhysicsTrace* trace = nullptr;
    // Counts physics steps, not frames, since a frame may hold none or several.
    int recorded = 0;
    void FixedStep(float dt) override {
        if (PhysicsWorld* w = PhysicsWorld::Find(); trace && w) {
            trace->AfterStep(w->box2d(), dt);
            ++recorded;
        }
    }
};
}  // namespace

void PhysicsTrace::InstallRecorder(Engine& engine) {
    engine.AddSystem<StepOpening>();
}

// The systems point at the local trace while frames run, so both pointers are cleared before it is
// returned. A last frame with several physics steps can leave more than `steps` records. Without
// the opening half the recording still runs, but velocities stay zero.
PhysicsTrace PhysicsTrace::Record(Engine& engine, const std::function<void()>& frame, int steps) {
    PhysicsTrace trace;
    PhysicsWorld& world = PhysicsWorld::Get();
    trace.gravity_ = world.box2d().GetGravity();
    trace.velocityIterations_ = world.velocityIterations;
    trace.positionIterations_ = world.positionIterations;
    auto* opening = engine.GetSystem<StepOpening>();
    auto& closing = engine.AddSystem<StepClosing>();
    if (opening) opening->trace = &trace;
    closing.trace = &trace;
    while (closing.recorded < steps) frame();
    if (opening) opening->trace = nullptr;
    closing.trace = nullptr;
    return trace;
}

// The saved body pointers serve only as keys for AfterStep, which compares them and does not
// follow them.
void PhysicsTrace::BeforeStep(const b2World& world) {
    velocities_.clear();
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody)
            velocities_.push_back({b, b->GetLinearVelocity(), b->GetAngularVelocity()});
}

// Returns the index of the body's polygon fixtures in shapeSets_, reusing the body's previous
// index while nothing changed. Only that last set is compared, so a body going from shape A to B
// and back to A adds three sets. Sets are only appended, which keeps the indices in older records
// valid.
uint32_t PhysicsTrace::ShapeSetOf(const b2Body& body, const Known* known) {
    std::vector<FixtureRecord> set;
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetType() != b2Shape::e_polygon) continue;
        FixtureRecord r;
        // Copied by value, so a later reshaping of the live fixture leaves this record as it was.
        r.shape = *static_cast<const b2PolygonShape*>(f->GetShape());
        r.sensor = f->IsSensor();
        r.filter = f->GetFilterData();
        set.push_back(r);
    }
    if (known) {
        const auto& old = shapeSets_[known->shapeSet];
        const bool same =
            old.size() == set.size() &&
            std::equal(old.begin(), old.end(), set.begin(), [](const auto& a, const auto& b) {
                return a.sensor == b.sensor && SameFilter(a.filter, b.filter) &&
                       SameShape(a.shape, b.shape);
            });
        if (same) return known->shapeSet;
    }
    shapeSets_.push_back(std::move(set));
    return static_cast<uint32_t>(shapeSets_.size() - 1);
}

void PhysicsTrace::AfterStep(const b2World& world, float dt) {
    StepRecord step;
    step.dt = dt;
    for (Known& k : known_) k.seen = false;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        const uintptr_t owner = OwnerOf(*b);
        auto it = std::find_if(known_.begin(), known_.end(),
                               [&](const Known& k) { return k.body == b && k.owner == owner; });
        if (it == known_.end()) {
            // Slots are never reused: after slots 0 to 4, a new body gets 5 even if slot 2 is
            // gone. The final count sizes the replay's table.
            known_.push_back({b, owner, slotCount_++, ShapeSetOf(*b, nullptr), false});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            it = known_.end() - 1;
        } else {
            it->shapeSet = ShapeSetOf(*b, &*it);
        }
        it->seen = true;
        BodyRecord r;
        r.slot = it->slot;
        r.shapeSet = it->shapeSet;
        r.type = b->GetType();
        r.position = b->GetPosition();
        r.angle = b->GetAngle();
        r.awake = b->IsAwake();
        r.gravityScale = b->GetGravityScale();
        r.fixedRotation = b->IsFixedRotation();
        r.linearDamping = b->GetLinearDamping();
        r.angularDamping = b->GetAngularDamping();
        // Bodies with no saved motion, such as kinematic ones, keep the zero velocities of a new
        // record.
        for (const Motion& m : velocities_)
            if (m.body == b) {
                r.velocityBefore = m.velocity;
                r.spinBefore = m.spin;
            }
        step.bodies.push_back(r);
    }
    // A body gone from the world is gone for good: one made later at its address is another.
    std::erase_if(known_, [](const Known& k) { return !k.seen; });
    steps_.push_back(std::move(step));
}

// Keeps a reference to the trace, which must outlive the replay.
PhysicsReplay::PhysicsReplay(const PhysicsTrace& trace)
    : trace_(trace), world_(std::make_unique<b2World>(trace.gravity())), live_(trace.slotCount()) {}

PhysicsReplay::~PhysicsReplay() = default;

int PhysicsReplay::bodyCount() const {
    return world_->GetBodyCount();
}

void PhysicsReplay::BuildFixtures(b2Body& body, uint32_t shapeSet) {
    while (b2Fixture* f = body.GetFixtureList()) body.DestroyFixture(f);
    for (const PhysicsTrace::FixtureRecord& r : trace_.shapeSets()[shapeSet]) {
        b2FixtureDef def;
        // CreateFixture clones the shape, so pointing into the trace is enough.
        def.shape = &r.shape;
        // Density is not recorded; with 1, a 0.9 by 0.9 box has a mass of 0.81.
        def.density = 1.0f;
        def.isSensor = r.sensor;
        def.filter = r.filter;
        body.CreateFixture(&def);
    }
}

// Brings one body to the state it had going into the step. Setters are called only on a
// difference, because some do more than store a value: SetTransform, for one, also updates the
// broad phase.
void PhysicsReplay::Apply(const PhysicsTrace::BodyRecord& r, Live& live) {
    if (!live.body) {
        b2BodyDef def;
        def.type = r.type;
        def.position = r.position;
        def.angle = r.angle;
        def.linearVelocity = r.type == b2_dynamicBody ? r.velocityBefore : b2Vec2(0, 0);
        def.angularVelocity = r.type == b2_dynamicBody ? r.spinBefore : 0.0f;
        def.linearDamping = r.linearDamping;
        def.angularDamping = r.angularDamping;
        def.gravityScale = r.gravityScale;
        def.fixedRotation = r.fixedRotation;
        live.body = world_->CreateBody(&def);
        live.shapeSet = r.shapeSet;
        BuildFixtures(*live.body, r.shapeSet);
    } else {
        b2Body& b = *live.body;
        if (b.GetType() != r.type) b.SetType(r.type);
        if (b.GetGravityScale() != r.gravityScale) b.SetGravityScale(r.gravityScale);
        if (b.IsFixedRotation() != r.fixedRotation) b.SetFixedRotation(r.fixedRotation);
        if (b.GetLinearDamping() != r.linearDamping) b.SetLinearDamping(r.linearDamping);
        if (b.GetAngularDamping() != r.angularDamping) b.SetAngularDamping(r.angularDamping);
        if (live.shapeSet != r.shapeSet) {
            // The run reshapes a fixture in place and refreshes its bounds; anything more is a
            // new set of fixtures.
            const auto& set = trace_.shapeSets()[r.shapeSet];
            size_t i = 0;
            // Needs as many fixtures as the set has, with equal sensor flags. The loop leaves i at
            // the body's fixture count, so one fixture against a set of two ends at 1 and fails
            // the size test below.
            bool inPlace = true;
            for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext(), ++i)
                inPlace = inPlace && i < set.size() && f->IsSensor() == set[i].sensor;
            if (inPlace && i == set.size()) {
                i = 0;
                for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext(), ++i)
                    *static_cast<b2PolygonShape*>(f->GetShape()) = set[i].shape;
                // The position is unchanged; the call makes Box2D recompute the bounds, since it
                // cannot notice a shape overwritten through its pointer.
                b.SetTransform(b.GetPosition(), b.GetAngle());
            } else {
                BuildFixtures(b, r.shapeSet);
            }
            live.shapeSet = r.shapeSet;
        }
        // The target is the previous record's position, because r.position is where this step
        // should end. The limit is a squared distance: 0.00005 off gives 2.5e-9 and is left alone,
        // 0.001 off gives 1e-6 and is corrected.
        if (r.type == b2_dynamicBody) {
            // Bodies the solver moves are put back on the run's track only if they strayed.
            if (b2DistanceSquared(b.GetPosition(), live.lastPosition) > 1e-8f ||
                b.GetAngle() != live.lastAngle)
                b.SetTransform(live.lastPosition, live.lastAngle);
            // Velocities are set after SetFixedRotation, which zeroes the spin.
            b.SetLinearVelocity(r.velocityBefore);
            b.SetAngularVelocity(r.spinBefore);
        } else if (b.GetPosition() != r.position || b.GetAngle() != r.angle) {
            b.SetTransform(r.position, r.angle);  // moved by code, as the run pushes transforms
        }
        if (r.awake && !b.IsAwake()) b.SetAwake(true);
    }
    live.lastPosition = r.position;
    live.lastAngle = r.angle;
    live.seen = stamp_;
}

// The trace must hold at least one step, for the indexing and the modulo.
void PhysicsReplay::Prepare() {
    const PhysicsTrace::StepRecord& step = trace_.steps()[next_];
    prepared_ = &step;
    next_ = (next_ + 1) % trace_.steps().size();
    // Marks the bodies of this step: if slot 1 was last seen at stamp 5 and is absent at stamp 6,
    // the loop below destroys it.
    ++stamp_;
    for (const PhysicsTrace::BodyRecord& r : step.bodies) Apply(r, live_[r.slot]);
    // Bodies of the last step missing from this one were destroyed by the run.
    for (uint32_t slot : lastSlots_)
        if (Live& live = live_[slot]; live.body && live.seen != stamp_) {
            world_->DestroyBody(live.body);
            // The empty pointer makes Apply create the body again when the trace loops back to it.
            live.body = nullptr;
        }
    lastSlots_.clear();
    for (const PhysicsTrace::BodyRecord& r : step.bodies) lastSlots_.push_back(r.slot);
}

void PhysicsReplay::StepWorld() {
    if (prepared_)
        world_->Step(prepared_->dt, trace_.velocityIterations(), trace_.positionIterations());
    // Each prepared step runs once; a second call without Prepare does nothing.
    prepared_ = nullptr;
}

}  // namespace kolvant::bench
