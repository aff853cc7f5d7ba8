// Lifecycle order, activation, deferred destroy, Ref liveness and scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/prefab.h"
#include "engine/core/singleton.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Collects lifecycle callbacks in one shared journal, in the order the engine makes them, and
// compares that with the order expected. Behaviours with a tag append lines such as "a.Awake", and
// some carry a hook that changes the scene while a walk is under way. Tests build small trees,
// step frames, and read the journal, Refs or lookups. Creation and activation act at once, whereas
// destruction and a scene load wait for the end of the frame, so many checks come in pairs around
// a Frames call.
std::vector<std::string> journal;

class Recorder : public Behaviour {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    // Runs inside Update, after its line is logged, so a test can change objects while the engine
    // is walking them.
    std::function<void()> onUpdate;

protected:
    void Awake() override { journal.push_back(tag_ + ".Awake"); }
    void OnEnable() override { journal.push_back(tag_ + ".OnEnable"); }
    void Start() override { journal.push_back(tag_ + ".Start"); }
    void Update() override {
        journal.push_back(tag_ + ".Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { journal.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { journal.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(tag_ + ".OnDestroy"); }

private:
    std::string tag_;
};

class LifecycleTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The journal outlives each test, so whatever an earlier one logged, including callbacks
        // from its teardown, is dropped here.
        journal.clear();
    }
};

TEST_F(LifecycleTest, CallbacksRunInOrderAndObjectsCreatedMidFrameStartNextFrame) {
    GameObject& a = GameObject::Create("a");
    auto& ra = a.AddComponent<Recorder>("a");
    ra.onUpdate = [&] {
        // Update runs in both frames, and without this check the second would create another "b".
        if (GameObject::Find("b")) return;
        GameObject::Create("b").AddComponent<Recorder>("b");
    };
    Frames(1);
    Frames(1);
    // In the first frame "b" wakes and is enabled inside a's Update, but has no Start, Update or
    // LateUpdate yet. In the second frame both Starts are done before the first Update.
    std::vector<std::string> expected = {"a.Awake",  "a.OnEnable", "a.Start",      "a.Update",
                                         "b.Awake",  "b.OnEnable", "a.LateUpdate", "b.Start",
                                         "a.Update", "b.Update",   "a.LateUpdate", "b.LateUpdate"};
    EXPECT_EQ(journal, expected);
}

TEST_F(LifecycleTest, SetActivePropagatesToTheSubtreeAndAwakeWaitsForActivation) {
    GameObject& parent = GameObject::Create("p");
    parent.SetActive(false);
    GameObject& child = GameObject::Create("c", &parent.transform());
    // Its own flag is on, but the parent is off, so Awake is held back until the parent is
    // activated and then comes just before OnEnable.
    child.AddComponent<Recorder>("c");
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_TRUE(journal.empty()) << "no Awake while inactive";

    parent.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent.SetActive(false);
    EXPECT_EQ(journal.back(), "c.OnDisable");
    Frames(1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.Update"), 0);

    // A disabled component still wakes with its object, but is not enabled.
    GameObject& other = GameObject::Create("o");
    other.SetActive(false);
    auto& r = other.AddComponent<Recorder>("o");
    r.SetEnabled(false);
    other.SetActive(true);
    EXPECT_EQ(journal.back(), "o.Awake");
    r.SetEnabled(true);
    EXPECT_EQ(journal.back(), "o.OnEnable");
}

TEST_F(LifecycleTest, DestroyIsDeferredAndRefsGoNull) {
    GameObject& parent = GameObject::Create("p");
    GameObject& child = GameObject::Create("c", &parent.transform());
    auto& rc = child.AddComponent<Recorder>("c");
    Ref<GameObject> refParent = parent;
    Ref<Recorder> refChild = rc;

    // Destroying the parent takes the child with it, yet both Refs stay valid until the frame
    // ends. Code that runs later in the same frame can still reach them.
    Object::Destroy(parent);
    EXPECT_TRUE(refParent) << "alive until the end of the frame";
    EXPECT_TRUE(refChild);
    Frames(1);
    EXPECT_FALSE(refParent);
    EXPECT_FALSE(refChild);
    EXPECT_EQ(journal.back(), "c.OnDestroy");
    EXPECT_EQ(GameObject::Find("c"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
    Ref<GameObject> ref = GameObject::Create("x");
    Object::Destroy(*ref, 0.5f);
    // 49 frames are 0.49 s, just short of the delay, and two more make 0.51 s.
    Frames(49);
    EXPECT_TRUE(ref);
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentDestroyRemovesOnlyIt) {
    GameObject& o = GameObject::Create("o");
    auto& r = o.AddComponent<Recorder>("r");
    Object::Destroy(r);
    Frames(1);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(Ref<GameObject>(o));
}

TEST_F(LifecycleTest, SurvivorKeepsItsStateAcrossSceneLoads) {
    int builds = 0;
    engine->scenes().Register(0, "start", [&](Scene&) {
        ++builds;
        GameObject::Create("local").AddComponent<Recorder>("local");
    });
    engine->scenes().Register(1, "game", [&](Scene&) { ++builds; });
    engine->scenes().LoadSceneNow(0);
    // Created after scene 0 was loaded, so it would go with that scene if it were not handed to
    // DontDestroyOnLoad below.
    GameObject& keeper = GameObject::Create("keeper");
    keeper.SetTag("Keep");
    auto& r = keeper.AddComponent<Recorder>("keeper");
    engine->scenes().DontDestroyOnLoad(keeper);
    Ref<Recorder> ref = r;

    // Only asks for the load. The builder of scene 1 runs in the next frame, which brings the
    // count to 2, one for each scene.
    engine->scenes().LoadScene(1);
    EXPECT_NE(GameObject::Find("local"), nullptr) << "load waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(GameObject::Find("local"), nullptr);
    ASSERT_TRUE(ref);
    EXPECT_EQ(GameObject::FindWithTag("Keep"), &keeper);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "keeper.OnDestroy"), 0);
}

struct Holder : Behaviour {
    Ref<Transform> target;
    bool sawTarget = false;
    // Notes whether the reference was already set when Awake ran, which is the one thing the
    // prefab test needs to know.
    void Awake() override { sawTarget = static_cast<bool>(target); }
};

TEST_F(LifecycleTest, PrefabTreeAwakesAfterItsReferencesAreSet) {
    // AddComponent on an active object normally calls Awake at once, which here would be before
    // the target is set. Awake therefore has to wait until the whole builder has returned.
    Prefab<Holder> prefab([](Transform* parent) -> Holder& {
        GameObject& root = GameObject::Create("root", parent);
        auto& holder = root.AddComponent<Holder>();
        GameObject& child = GameObject::Create("child", &root.transform());
        holder.target = &child.transform();
        return holder;
    });
    Holder* h = prefab.Instantiate(Vector3(1, 2, 0));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->sawTarget);
    EXPECT_EQ(h->transform().position(), Vector3(1, 2, 0));
}

struct Manager : Behaviour, Singleton<Manager> {
    // The first to claim keeps the slot, and the object of a later claimant is destroyed. That
    // copy calls ReleaseInstance too, which must leave the slot alone unless the caller holds it.
    void Awake() override { ClaimInstance(this); }
    void OnDestroy() override { ReleaseInstance(this); }
};

TEST_F(LifecycleTest, SingletonKeepsTheFirstInstanceUntilItGoes) {
    Ref<GameObject> first = GameObject::Create("first");
    first->AddComponent<Manager>();
    Ref<GameObject> second = GameObject::Create("second");
    second->AddComponent<Manager>();
    // Carries out the deferred destroy of the second object, so the next check also shows that its
    // OnDestroy did not empty the slot.
    Frames(1);
    EXPECT_EQ(Manager::Instance(), first->GetComponent<Manager>());
    EXPECT_FALSE(second) << "the later copy's object is destroyed";
    Object::Destroy(*first);
    Frames(1);
    EXPECT_EQ(Manager::Instance(), nullptr);
    GameObject::Create("third").AddComponent<Manager>();
    EXPECT_NE(Manager::Instance(), nullptr) << "a new one claims the emptied slot";
}

TEST_F(LifecycleTest, FindsComponentsUpAndDownTheTree) {
    GameObject& root = GameObject::Create("root");
    GameObject& mid = GameObject::Create("mid", &root.transform());
    GameObject& leaf = GameObject::Create("leaf", &mid.transform());
    auto& r = mid.AddComponent<Recorder>("mid");
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &r);
    EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &r);
    // Lookups pass over inactive objects unless true is given, and the search over the whole scene
    // follows the same rule as the one down the tree.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &r);
    EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(true), &r);
}

// The base can be matched by several types, while the two below are final and can be matched only
// by themselves, so a lookup has both kinds to tell apart.
struct Part : Component {};
struct Wheel final : Part {};
struct Door final : Part {};

TEST_F(LifecycleTest, ComponentLookupsTellFinalTypesApartAndSkipDestroyedOnes) {
    GameObject& car = GameObject::Create("car");
    // Added ahead of the wheels, so that the lookup by base type has to return it.
    auto& door = car.AddComponent<Door>();
    auto& first = car.AddComponent<Wheel>();
    auto& second = car.AddComponent<Wheel>();
    EXPECT_EQ(car.GetComponent<Transform>(), &car.transform());
    EXPECT_EQ(car.GetComponent<Wheel>(), &first);
    EXPECT_EQ(car.GetComponent<Door>(), &door);
    EXPECT_EQ(car.GetComponent<Part>(), &door) << "a base type finds the first of any kind";
    std::vector<Wheel*> wheels;
    car.GetComponents(wheels);
    EXPECT_EQ(wheels, (std::vector<Wheel*>{&first, &second}));

    Object::Destroy(first);
    Frames(1);
    // With the first wheel gone the second answers, so a lookup must not hold on to its earlier
    // result.
    EXPECT_EQ(car.GetComponent<Wheel>(), &second);
    EXPECT_EQ(GameObject::Create("bare").GetComponent<Wheel>(), nullptr);
}

TEST_F(LifecycleTest, SetParentKeepsWorldOrLocalPose) {
    GameObject& a = GameObject::Create("a");
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetLocalScale({2, 2, 1});
    GameObject& b = GameObject::Create("b");
    b.transform().SetPosition({12, 4, 0});

    b.transform().SetParent(&a.transform(), true);
    EXPECT_NEAR(b.transform().position().x, 12, 1e-5);
    // Keeping the world pose, the local x is (12 - 10) / 2 = 1, from the parent's position and
    // scale.
    EXPECT_NEAR(b.transform().localPosition().x, 1, 1e-5);
    b.transform().SetParent(nullptr, false);
    // Keeping the local pose instead, the local x of 1 becomes the world x once there is no
    // parent.
    EXPECT_NEAR(b.transform().position().x, 1, 1e-5);

    a.transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_NEAR(a.transform().localEulerAngles().z, 90, 1e-3);
    GameObject& c = GameObject::Create("c", &a.transform());
    c.transform().SetLocalPosition({1, 0, 0});
    // The local point (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2), then moved by
    // the parent's position to (10, 2).
    EXPECT_NEAR(c.transform().position().x, 10, 1e-5);
    EXPECT_NEAR(c.transform().position().y, 2, 1e-5);
}

// Behaviours that override different per-frame callbacks, to see each walk reach exactly them.
class Stepper : public Behaviour {
public:
    explicit Stepper(std::string tag) : tag_(std::move(tag)) {}

protected:
    void FixedUpdate() override { journal.push_back(tag_ + ".FixedUpdate"); }
    void LateUpdate() override { journal.push_back(tag_ + ".LateUpdate"); }

private:
    std::string tag_;
};
class Updater : public Behaviour {
public:
    explicit Updater(std::string tag) : tag_(std::move(tag)) {}
    std::function<void()> onUpdate;

protected:
    void Update() override {
        journal.push_back(tag_ + ".Update");
        // The hook is taken out before it runs, so it fires for one Update, and it may change the
        // object without destroying the function being called.
        if (auto hook = std::exchange(onUpdate, nullptr)) hook();
    }

private:
    std::string tag_;
};
// Overrides nothing itself, so the engine has to notice the Update it inherits from its base.
class InheritedUpdater final : public Updater {
public:
    using Updater::Updater;
};
// Has a Start but no per-frame callback. It should appear once in the first frame and then in none
// of the walks.
class StartsOnly final : public Behaviour {
protected:
    void Start() override { journal.push_back("q.Start"); }
};

TEST_F(LifecycleTest, EachPerFrameCallbackReachesItsOverridersInEnableOrder) {
    auto& s1 = GameObject::Create("s1").AddComponent<Stepper>("s1");
    auto& u1 = GameObject::Create("u1").AddComponent<Updater>("u1");
    GameObject::Create("q").AddComponent<StartsOnly>();
    auto& u2 = GameObject::Create("u2").AddComponent<InheritedUpdater>("u2");
    GameObject::Create("s2").AddComponent<Stepper>("s2");
    // A frame exactly as long as a fixed step gives one FixedUpdate per frame, which keeps the
    // expected lists exact.
    const float step = Time::fixedDeltaTime();  // one fixed step per frame

    Frames(1, step);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"q.Start", "s1.FixedUpdate", "s2.FixedUpdate", "u1.Update",
                                        "u2.Update", "s1.LateUpdate", "s2.LateUpdate"}));

    // Left and joined again during a walk: behind it, so not in this walk, but in the next.
    journal.clear();
    // u2 loses its Update for this frame. s1 rejoins behind s2, which shows at once in LateUpdate
    // because that walk has yet to start, but in FixedUpdate only from the next frame.
    u1.onUpdate = [&] {
        u2.SetEnabled(false);
        u2.SetEnabled(true);
        s1.SetEnabled(false);
        s1.SetEnabled(true);
    };
    Frames(1, step);
    EXPECT_EQ(journal, (std::vector<std::string>{"s1.FixedUpdate", "s2.FixedUpdate", "u1.Update",
                                                 "s2.LateUpdate", "s1.LateUpdate"}));
    journal.clear();
    Frames(1, step);
    EXPECT_EQ(journal, (std::vector<std::string>{"s2.FixedUpdate", "s1.FixedUpdate", "u1.Update",
                                                 "u2.Update", "s2.LateUpdate", "s1.LateUpdate"}));

    // One that leaves ahead of the walk is skipped, and stays out once disabled.
    journal.clear();
    u1.onUpdate = [&] { u2.SetEnabled(false); };
    // The hook fires in the first of the two frames, so the second checks that u2 stays out
    // without being disabled again.
    Frames(2, step);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "u2.Update"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "u1.Update"), 2);
}

struct PlainSystem : EngineSystem {
    static constexpr SystemOrder kOrder{FramePhase::Input, 0};
};
struct OtherSystem : EngineSystem {
    static constexpr SystemOrder kOrder{FramePhase::Input, 0};
};
// Counts as a PlainSystem as well, so a lookup by the base type can be answered by it.
struct DerivedSystem : PlainSystem {};

TEST_F(LifecycleTest, SystemLookupsAreRememberedButSeeSystemsAddedLater) {
    // Both lookups are made while they must miss, so that a remembered miss would show up once the
    // systems have been added.
    EXPECT_EQ(engine->GetSystem<OtherSystem>(), nullptr);
    EXPECT_EQ(engine->GetSystem<PlainSystem>(), nullptr);
    auto& derived = engine->AddSystem<DerivedSystem>();
    // A miss before the system existed is not remembered past its arrival.
    EXPECT_EQ(engine->GetSystem<PlainSystem>(), &derived);
    EXPECT_EQ(engine->GetSystem<DerivedSystem>(), &derived);
    EXPECT_EQ(engine->GetSystem<OtherSystem>(), nullptr);
    auto& other = engine->AddSystem<OtherSystem>();
    auto& plain = engine->AddSystem<PlainSystem>();
    EXPECT_EQ(engine->GetSystem<OtherSystem>(), &other);
    // Two systems now match the type, and adding the exact one does not displace the derived one
    // that came first.
    EXPECT_EQ(engine->GetSystem<PlainSystem>(), &derived) << "the first added still answers";
    EXPECT_NE(&plain, &derived);
}

TEST_F(LifecycleTest, HierarchyVersionChangesUpTheTreeWithEveryStructuralChange) {
    GameObject& root = GameObject::Create("Root");
    GameObject& a = GameObject::Create("A", &root.transform());
    GameObject& leaf = GameObject::Create("Leaf", &a.transform());
    GameObject& b = GameObject::Create("B", &root.transform());
    GameObject& other = GameObject::Create("Other");
    // Lets the new objects go through their first frame, so nothing left over from creation
    // changes a version during the cases.
    Frames(1);
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool touchesA;  // the change is at or below A
    };
    // The cases run in order on one tree and build on each other. Reparenting moves Leaf from A to
    // B, so it still touches A, but the destroy after it happens below B and must leave A's
    // version as it was.
    const Case cases[] = {
        {"deactivate", [&] { leaf.SetActive(false); }, true},
        {"activate", [&] { leaf.SetActive(true); }, true},
        {"add a component", [&] { leaf.AddComponent<Recorder>("r"); }, true},
        {"add a child", [&] { GameObject::Create("New", &leaf.transform()); }, true},
        {"reorder", [&] { b.transform().SetAsFirstSibling(); }, false},
        {"reparent", [&] { leaf.transform().SetParent(&b.transform()); }, true},
        {"destroy a child", [&] { Object::Destroy(leaf); }, false},
    };
    for (const Case& c : cases) {
        const uint64_t rootBefore = root.hierarchyVersion(), aBefore = a.hierarchyVersion();
        const uint64_t otherBefore = other.hierarchyVersion();
        c.apply();
        // Destroying is deferred, so the frame has to pass before the versions are compared. For
        // the other cases it also shows that an idle frame leaves the unrelated tree's version
        // alone.
        Frames(1);
        // Versions are tested for being different, not for a certain step, since one change may
        // raise them more than once.
        EXPECT_NE(root.hierarchyVersion(), rootBefore) << c.change;
        EXPECT_EQ(a.hierarchyVersion() != aBefore, c.touchesA) << c.change;
        EXPECT_EQ(other.hierarchyVersion(), otherBefore) << c.change << ": another tree stands";
    }
}

}  // namespace
}  // namespace kolvant
