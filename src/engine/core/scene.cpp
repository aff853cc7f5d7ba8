/*
 * Keeps each scene's root objects and replaces the active scene with a freshly built one.
 * LoadScene only records a build index; ApplyPendingLoad later tears down the old roots, makes an
 * empty Scene and runs the registered builder on it. A scene owns its roots through unique_ptr, so
 * moving an object between scenes means taking it from one list and adding it to the other.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"

namespace kolvant {

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

void Scene::AddRoot(std::unique_ptr<GameObject> object, int index) {
    // Done first, because `object` is empty once it has been moved into the list.
    object->SetSceneRecursive(this);
    // With three roots, index 1 inserts before the second, while -1 or 3 appends.
    if (index < 0 || static_cast<size_t>(index) >= roots_.size())
        roots_.push_back(std::move(object));
    else
        roots_.insert(roots_.begin() + index, std::move(object));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject& object) {
    auto it = std::find_if(roots_.begin(), roots_.end(),
                           [&](const auto& r) { return r.get() == &object; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled", -1)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}

SceneManager::~SceneManager() = default;

void SceneManager::Register(int buildIndex, std::string name, SceneBuilder builder) {
    builders_[buildIndex] = {std::move(name), std::move(builder)};
}

void SceneManager::LoadScene(int buildIndex) {
    if (!HasScene(buildIndex)) {
        Log::Error(
            "Scene with build index {} couldn't be loaded because it has not been added to "
            "the build settings",
            buildIndex);
        return;
    }
    pendingLoad_ = buildIndex;
}

void SceneManager::LoadSceneNow(int buildIndex) {
    pendingLoad_ = buildIndex;
    ApplyPendingLoad();
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform().root().gameObject();
    if (root.scene() == persistent_.get()) return;
    Scene* from = root.scene();
    persistent_->AddRoot(from->TakeRoot(root));
}

void SceneManager::UnloadActive() {
    Engine& engine = Engine::Current();
    // Tear down every root first so OnDestroy handlers still see their neighbours alive.
    for (GameObject* root : active_->GetRootGameObjects()) detail::Lifecycle::TearDown(*root);
    // The list is taken again, as teardown handlers may have changed the roots.
    for (GameObject* root : active_->GetRootGameObjects()) engine.DestroyNow(*root);
    active_->roots_.clear();
}

void SceneManager::ApplyPendingLoad() {
    if (!pendingLoad_) return;
    int index = *pendingLoad_;
    // Cleared before handlers and the builder run, so a LoadScene they make stays pending.
    pendingLoad_.reset();
    auto it = builders_.find(index);
    if (it == builders_.end()) return;

    UnloadActive();
    active_ = std::make_unique<Scene>(it->second.name, index);
    {
        // The braces end this scope before sceneLoaded is raised.
        Engine::BuildScope scope;
        it->second.builder(*active_);
    }
    sceneLoaded.Invoke(index);
}

}  // namespace kolvant
