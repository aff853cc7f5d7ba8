// World poses read from the hierarchy: kept between changes, so they must follow every change
// made anywhere above, in any order of reads and writes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/game_object.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// The world pose worked out afresh from the local poses, level by level.
Vector3 RefPoint(const Transform& t, Vector3 p) {
    for (const Transform* n = &t; n; n = n->parent())
        p = n->localPosition() + n->localRotation() * (n->localScale() * p);
    return p;
}
Quaternion RefRotation(const Transform& t) {
    return t.parent() ? RefRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
Vector3 RefScale(const Transform& t) {
    return t.parent() ? RefScale(*t.parent()) * t.localScale() : t.localScale();
}

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    const float tolerance = 1e-3f * std::max(1.0f, glm::length(b));
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void ExpectMatchesReference(const Transform& t) {
    ExpectNear(t.position(), RefPoint(t, {0, 0, 0}), "position");
    ExpectNear(t.TransformPoint({1, -2, 0.5f}), RefPoint(t, {1, -2, 0.5f}), "TransformPoint");
    ExpectNear(t.lossyScale(), RefScale(t), "lossyScale");
    EXPECT_NEAR(std::abs(glm::dot(t.rotation(), RefRotation(t))), 1.0f, 1e-4f) << "rotation";
}

using TransformTest = testing::EngineTest;

TEST_F(TransformTest, ChildFollowsEveryAncestorChangeAfterBeingRead) {
    Transform& root = GameObject::Create("Root").transform();
    Transform& mid = GameObject::Create("Mid", &root).transform();
    Transform& leaf = GameObject::Create("Leaf", &mid).transform();
    mid.SetLocalPosition({1, 0, 0});
    leaf.SetLocalPosition({0, 2, 0});
    EXPECT_EQ(leaf.position(), Vector3(1, 2, 0));

    root.SetLocalPosition({10, 0, 0});
    EXPECT_EQ(leaf.position(), Vector3(11, 2, 0));
    root.SetLocalScale({2, 2, 2});
    EXPECT_EQ(leaf.position(), Vector3(12, 4, 0));
    EXPECT_EQ(leaf.lossyScale(), Vector3(2, 2, 2));
    root.SetLocalEulerAngles({0, 0, 90});
    ExpectNear(leaf.position(), Vector3(6, 2, 0), "turned a quarter");

    // Re-parented: the old parent's moves no longer reach it, the new one's do.
    leaf.SetParent(nullptr);
    ExpectNear(leaf.position(), Vector3(6, 2, 0), "kept in place");
    root.SetLocalPosition({0, 0, 0});
    ExpectNear(leaf.position(), Vector3(6, 2, 0), "no longer under root");
    leaf.SetParent(&mid, false);
    ExpectNear(leaf.position(), RefPoint(leaf, {0, 0, 0}), "local pose kept under mid");
}

// Random edits and random partial reads over a small forest: a pose read while an ancestor
// is stale, then the ancestor moved again, is exactly how a stale cache would slip through.
TEST_F(TransformTest, RandomEditsAndReadsAgreeWithTheLocalPoses) {
    std::mt19937 rng(99);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto vec = [&](float r) { return Vector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };

    std::vector<Transform*> nodes;
    for (int i = 0; i < 12; ++i) {
        Transform* parent = nodes.empty() || pick(4) == 0 ? nullptr : nodes[pick(nodes.size())];
        nodes.push_back(&GameObject::Create("Node", parent).transform());
    }
    for (int step = 0; step < 600; ++step) {
        Transform& t = *nodes[pick(nodes.size())];
        switch (pick(7)) {
            case 0:
                t.SetLocalPosition(vec(5));
                break;
            case 1:
                t.SetLocalEulerAngles(vec(180));
                break;
            case 2:
                t.SetLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)});
                break;
            case 3:
                t.SetPosition(vec(8));
                break;
            case 4:
                t.SetRotation(EulerDegrees(vec(180)));
                break;
            case 5:
                t.Translate(vec(1));
                break;
            case 6: {
                Transform* parent = pick(5) == 0 ? nullptr : nodes[pick(nodes.size())];
                if (parent != &t) t.SetParent(parent, pick(2) == 0);
                break;
            }
        }
        SCOPED_TRACE(step);
        ExpectMatchesReference(*nodes[pick(nodes.size())]);
        if (step % 50 == 49)
            for (Transform* n : nodes) ExpectMatchesReference(*n);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace kolvant
