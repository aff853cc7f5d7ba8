/*
 * Builds trees of game objects, searches them and keeps component callbacks in step with the
 * active flags. Create, SetActive and Attach change the tree, stamp a new hierarchy version and
 * then hand over to Lifecycle, which works out activeInHierarchy_ from the parent down and runs
 * Awake, OnEnable or OnDisable. While the engine's buildDepth_ is above zero, objects are recorded
 * with the engine and those callbacks do not run here. Lookups walk the active scene, then the
 * persistent one.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene.h"

namespace kolvant {

// The transform is put in by hand rather than through Attach, so no callback runs before the
// object has its place in a tree.
GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {
    auto t = std::make_unique<Transform>();
    MadeAs(*t, &detail::kComponentType<Transform>);
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children go while this object's own components still exist; the components then go from the
    // back, so the transform at index 0 is last.
    ownedChildren_.clear();
    while (!components_.empty()) components_.pop_back();
}

GameObject& GameObject::Create(std::string name, Transform* parent) {
    Engine& engine = Engine::Current();
    Scene* scene = parent ? parent->gameObject().scene() : &engine.scenes().activeScene();
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name), scene));
    GameObject& object = *owned;
    if (parent) {
        // ownedChildren_ owns the child while children_ holds a plain pointer to its transform, so
        // both lists must be extended together.
        object.transform_->parent_ = parent;
        parent->gameObject().ownedChildren_.push_back(std::move(owned));
        parent->children_.push_back(object.transform_);
    } else {
        scene->AddRoot(std::move(owned));
    }
    object.TouchHierarchy();
    detail::Lifecycle::Refresh(object, true);
    return object;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    TouchHierarchy();
    detail::Lifecycle::Refresh(*this, false);
}

// Awake and OnEnable may run inside this call, before AddComponent has returned. The reference
// stays good because moving the unique_ptr does not move the component.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    TouchHierarchy();
    detail::Lifecycle::SyncComponent(c);
}

bool GameObject::IsDestroyed(const Component& c) {
    return c.destroyed_;
}

std::vector<GameObject*> GameObject::Children() const {
    std::vector<GameObject*> out;
    out.reserve(ownedChildren_.size());
    for (const auto& c : ownedChildren_) out.push_back(c.get());
    return out;
}

void GameObject::TouchHierarchy() {
    // With the clock at 7, touching a grandchild gives it, its parent and its grandparent version
    // 8; siblings keep theirs.
    const uint64_t version = ++hierarchyClock_;
    for (GameObject* o = this; o; o = o->Parent()) o->hierarchyVersion_ = version;
}

GameObject* GameObject::Parent() const {
    return transform_->parent_ ? &transform_->parent_->gameObject() : nullptr;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (const auto& c : ownedChildren_) c->SetSceneRecursive(scene);
}

// False ends the whole walk. An object awaiting destruction returns true, which skips its subtree
// but lets its siblings be visited.
bool GameObject::Visit(const std::function<bool(GameObject&)>& visit) {
    if (destroyPending_) return true;
    if (!visit(*this)) return false;
    // Walked by index because a visitor that adds a child may reallocate the vector.
    for (size_t i = 0; i < ownedChildren_.size(); ++i)
        if (!ownedChildren_[i]->Visit(visit)) return false;
    return true;
}

void GameObject::ForEachLoaded(const std::function<bool(GameObject&)>& visit) {
    SceneManager& sm = Engine::Current().scenes();
    for (Scene* scene : {&sm.activeScene(), &sm.persistentScene()}) {
        for (GameObject* root : scene->GetRootGameObjects())
            if (!root->Visit(visit)) return;
    }
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    ForEachLoaded([&](GameObject& o) {
        if (o.activeInHierarchy_ && o.tag_ == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    ForEachLoaded([&](GameObject& o) {
        if (o.activeInHierarchy_ && o.tag_ == tag) out.push_back(&o);
        return true;
    });
    return out;
}

GameObject* GameObject::Find(std::string_view name) {
    GameObject* found = nullptr;
    ForEachLoaded([&](GameObject& o) {
        if (o.activeInHierarchy_ && o.name_ == name) found = &o;
        return found == nullptr;
    });
    return found;
}

// ---- lifecycle ----

namespace detail {

void Lifecycle::SyncComponent(Component& c) {
    if (c.destroyed_) return;
    GameObject& o = *c.gameObject_;
    Engine& engine = Engine::Current();
    if (engine.buildDepth_ > 0) {
        engine.RecordBuilt(o);
        return;
    }
    if (o.activeInHierarchy_ && !c.awoken_) {
        // Set before the call, so a nested sync from inside Awake cannot run Awake again.
        c.awoken_ = true;
        c.Awake();
    }
    // Read after Awake, which may have changed these flags: if it clears enabled_, want is false
    // and OnEnable is not run.
    bool want = o.activeInHierarchy_ && c.enabled_ && c.awoken_ && !c.destroyed_;
    if (want && !c.running_) {
        c.running_ = true;
        if (Behaviour* b = c.AsBehaviour()) engine.RegisterBehaviour(*b);
        c.OnEnable();
    } else if (!want) {
        StopRunning(c);
    }
}

void Lifecycle::StopRunning(Component& c) {
    if (!c.running_) return;
    // Cleared first, so a nested call from OnDisable returns at once and each OnEnable gets one
    // OnDisable.
    c.running_ = false;
    if (Behaviour* b = c.AsBehaviour()) Engine::Current().UnregisterBehaviour(*b);
    c.OnDisable();
}

// A root has no parent and counts as being under an active one.
void Lifecycle::Refresh(GameObject& o, bool force) {
    const GameObject* parent = o.Parent();
    RefreshUnder(o, parent ? parent->activeInHierarchy_ : true, force);
}

void Lifecycle::RefreshUnder(GameObject& o, bool parentActive, bool force) {
    bool now = o.activeSelf_ && parentActive && !o.destroyPending_;
    bool was = o.activeInHierarchy_;
    // An unchanged state cannot alter the children's, so the walk ends here unless forced.
    if (now == was && !force) return;
    o.activeInHierarchy_ = now;

    Engine& engine = Engine::Current();
    if (was && !now) {
        // Comes ahead of the build check, so routines stop at once even in a build scope, and
        // before OnDisable otherwise.
        for (const auto& c : o.components_)
            if (Behaviour* b = c->AsBehaviour(); b && b->routineCount_ > 0)
                engine.routines().StopAll(b);
    }
    if (engine.buildDepth_ > 0) {
        engine.RecordBuilt(o);
    } else {
        // Index loops: callbacks may add components or children while we walk.
        for (size_t i = 0; i < o.components_.size(); ++i) SyncComponent(*o.components_[i]);
    }
    // Read afresh for each child: a callback above may have switched this object again.
    for (size_t i = 0; i < o.ownedChildren_.size(); ++i)
        RefreshUnder(*o.ownedChildren_[i], o.activeInHierarchy_, force);
}

// The destroyed_ flag makes a second call harmless and is set before OnDestroy, so GetComponent no
// longer finds the component by then. A component that never awoke gets no OnDestroy.
void Lifecycle::TearDownComponent(Component& c) {
    if (c.destroyed_) return;
    Engine& engine = Engine::Current();
    StopRunning(c);
    if (Behaviour* b = c.AsBehaviour(); b && b->routineCount_ > 0) engine.routines().StopAll(b);
    c.destroyed_ = true;
    c.gameObject().TouchHierarchy();
    if (c.awoken_) c.OnDestroy();
}

// The flags change first, so no callback can make the object active again through Refresh. For a
// parent P with child C the order is P's OnDisable, C's OnDisable, C's OnDestroy, P's OnDestroy.
// Nothing is freed here.
void Lifecycle::TearDown(GameObject& o) {
    o.destroyPending_ = true;
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i) StopRunning(*o.components_[i]);
    for (size_t i = 0; i < o.ownedChildren_.size(); ++i) TearDown(*o.ownedChildren_[i]);
    for (size_t i = 0; i < o.components_.size(); ++i) TearDownComponent(*o.components_[i]);
}

}  // namespace detail
}  // namespace kolvant
