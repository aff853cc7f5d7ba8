// The Box2D side of a run, recorded step by step and replayed into a bare world: the same
// bodies and fixtures, created, moved, reshaped and destroyed when the run did, with nothing of
// the engine around them.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kolvant {
class Engine;
}

namespace kolvant::bench {

class PhysicsTrace {
public:
    struct FixtureRecord {
        b2PolygonShape shape;
        bool sensor = false;
        b2Filter filter;
    };
    struct BodyRecord {
        uint32_t slot = 0;      // one per body the run made
        uint32_t shapeSet = 0;  // index into shapeSets()
        b2BodyType type = b2_staticBody;
        b2Vec2 position{0, 0};  // after the step
        float angle = 0;
        b2Vec2 velocityBefore{0, 0};  // dynamic bodies: going into the step
        float spinBefore = 0;
        float linearDamping = 0;
        float angularDamping = 0;
        bool awake = false;
        float gravityScale = 1;
        bool fixedRotation = false;
    };
    struct StepRecord {
        float dt = 0;
        std::vector<BodyRecord> bodies;
    };

    /// Call on a fresh engine: the recorder's opening half, which steps just before the physics
    /// world, waits there from the first step.
    static void InstallRecorder(Engine& engine);
    /// Calls `frame` (one frame of play on `engine`) until `steps` fixed steps are recorded.
    static PhysicsTrace Record(Engine& engine, const std::function<void()>& frame, int steps);

    const std::vector<StepRecord>& steps() const { return steps_; }
    const std::vector<std::vector<FixtureRecord>>& shapeSets() const { return shapeSets_; }
    uint32_t slotCount() const { return slotCount_; }
    b2Vec2 gravity() const { return gravity_; }
    int velocityIterations() const { return velocityIterations_; }
    int positionIterations() const { return positionIterations_; }

    // Called by the recorder's two halves around the physics step.
    void BeforeStep(const b2World& world);
    void AfterStep(const b2World& world, float dt);

private:
    struct Known {
        const b2Body* body;
        uintptr_t owner;
        uint32_t slot;
        uint32_t shapeSet;
        bool seen;
    };
    uint32_t ShapeSetOf(const b2Body& body, const Known* known);

    std::vector<StepRecord> steps_;
    std::vector<std::vector<FixtureRecord>> shapeSets_;
    std::vector<Known> known_;
    struct Motion {
        const b2Body* body;
        b2Vec2 velocity;
        float spin;
    };
    std::vector<Motion> velocities_;
    uint32_t slotCount_ = 0;
    b2Vec2 gravity_{0, 0};
    int velocityIterations_ = 8;
    int positionIterations_ = 3;
};

/// A bare world fed by a trace, one recorded step per Step(), looping at the end.
class PhysicsReplay {
public:
    explicit PhysicsReplay(const PhysicsTrace& trace);
    ~PhysicsReplay();
    /// Puts the next recorded step's bodies in place, as the run left them before it stepped.
    void Prepare();
    /// Box2D's step alone.
    void StepWorld();
    void Step() {
        Prepare();
        StepWorld();
    }
    int bodyCount() const;

private:
    struct Live {
        b2Body* body = nullptr;
        uint32_t shapeSet = 0;
        uint64_t seen = 0;
        b2Vec2 lastPosition{0, 0};  // where the run left it after the previous step
        float lastAngle = 0;
    };
    void Apply(const PhysicsTrace::BodyRecord& r, Live& live);
    void BuildFixtures(b2Body& body, uint32_t shapeSet);

    const PhysicsTrace& trace_;
    std::unique_ptr<b2World> world_;
    std::vector<Live> live_;
    std::vector<uint32_t> lastSlots_;
    const PhysicsTrace::StepRecord* prepared_ = nullptr;
    size_t next_ = 0;
    uint64_t stamp_ = 0;
};

}  // namespace kolvant::bench
