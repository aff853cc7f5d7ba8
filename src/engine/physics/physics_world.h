// The engine's one Box2D world: steps it inside each fixed step, keeps bodies and transforms in
// step, finds the trigger overlaps Box2D leaves out and delivers every contact callback after
// the step, never from inside Box2D.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collision_2d.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;

namespace kolvant {

class Behaviour;
class Collider2D;
class Rigidbody2D;

class PhysicsWorld final : public EngineSystem {
public:
    static constexpr SystemOrder kOrder{FramePhase::FixedStep, 0};
    static constexpr float kDefaultGravity = -9.81f;

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The current engine's world, added to the engine on first use.
    static PhysicsWorld& Get();
    /// The current engine's world if it has one.
    static PhysicsWorld* Find();

    Vector2 gravity() const;
    void SetGravity(Vector2 gravity);

    int velocityIterations = 8;
    int positionIterations = 3;

    void FixedStep(float fixedDeltaTime) override;
    /// Interpolated bodies show their drawn pose while a frame is drawn.
    void BeginDraw(float fraction) override;
    void EndDraw() override;
    /// Pushes transforms moved by code to the bodies (each step does it first).
    void SyncTransforms();

    int bodyCount() const;
    /// The Box2D world, read-only: for tools that look at or mirror what is simulated.
    const b2World& box2d() const { return *world_; }

private:
    friend class Rigidbody2D;
    friend class Collider2D;
    class ContactListener;

    enum class EventKind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
    struct Event {
        EventKind kind;
        Ref<Collider2D> a, b;
        Ref<Rigidbody2D> bodyA, bodyB;   // as attached when the event arose
        Vector2 relativeVelocity{0, 0};  // b's velocity minus a's
        int pointCount = 0;
        std::array<Vector2, 2> points{};
        Vector2 normal{0, 0};  // from a towards b
    };
    struct Pair {
        int64_t idA, idB;  // idA < idB: a stable order, so callbacks replay identically
        Collider2D* a;
        Collider2D* b;
        bool operator<(const Pair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
        bool operator==(const Pair& o) const { return idA == o.idA && idB == o.idB; }
    };

    b2World& world() { return *world_; }
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);
    void AddCollider(Collider2D& collider);
    void RemoveCollider(Collider2D& collider);
    /// Colliders under `body`'s object may now sit on another body.
    void ReattachUnder(Rigidbody2D& body);

    void QueueContact(b2Contact& contact, bool begin);
    void QueueTrigger(EventKind kind, Collider2D& a, Collider2D& b);
    void UpdateTriggerPairs();
    /// Delivers queued events; callbacks may queue more, which are delivered too.
    void Deliver();
    void DeliverSide(const Event& e, bool sideA);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<ContactListener> listener_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    std::vector<Pair> pairs_;  // trigger pairs overlapping after the last step
    std::vector<Pair> scratch_;
    // The trigger pass's broad phase: every simulated collider's bounds, swept along y (a
    // portrait column: wide pieces, spread out upwards).
    struct SweepEntry {
        float minX, maxX, minY, maxY;
        Collider2D* collider;
        // What decides whether a pair counts, read once per step: the pair test then stays
        // inside the list instead of visiting both colliders and their bodies.
        const b2Body* body;
        uint16_t category, mask;
        bool trigger, carried;
        bool operator<(const SweepEntry& o) const { return minY < o.minY; }
    };
    static bool TriggerPairCounts(const SweepEntry& a, const SweepEntry& b);
    std::vector<SweepEntry> sweep_;
    bool sweepStale_ = true;  // a collider came or went: the list is built afresh
    std::vector<Event> pending_;
    std::vector<Event> delivering_;
    std::vector<Ref<Behaviour>> targets_;
    bool inDelivery_ = false;
    struct Shown {
        Rigidbody2D* body;
        Vector3 position;
        Quaternion rotation;
    };
    std::vector<Shown> shown_;         // BeginDraw's scratch
    std::vector<Rigidbody2D*> drawn_;  // showing a drawn pose now
};

}  // namespace kolvant
