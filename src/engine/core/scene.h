// Scenes: root objects built by a registered builder, and the manager that loads them by
// build index. Objects marked to survive loads move to the persistent scene.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"

namespace kolvant {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    /// The roots in order, for walks that only read and need no copy of the list.
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

private:
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend class Engine;
    friend struct detail::Lifecycle;

    void AddRoot(std::unique_ptr<GameObject> object, int index = -1);
    std::unique_ptr<GameObject> TakeRoot(GameObject& object);

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
public:
    SceneManager();
    ~SceneManager();

    /// Registers the builder of a scene; scenes are built afresh on every load.
    void Register(int buildIndex, std::string name, SceneBuilder builder);
    /// Replaces the active scene at the end of the current frame.
    void LoadScene(int buildIndex);
    /// Loads at once (start-up, tests); not from inside a frame.
    void LoadSceneNow(int buildIndex);

    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    int activeBuildIndex() const { return active_->buildIndex(); }
    bool HasScene(int buildIndex) const { return builders_.count(buildIndex) > 0; }

    /// The root of `object` moves to the persistent scene and survives later loads.
    void DontDestroyOnLoad(GameObject& object);

    /// Raised after a scene was built and its objects awoken, with its build index.
    Event<int> sceneLoaded;

private:
    friend class Engine;
    void ApplyPendingLoad();
    void UnloadActive();

    struct Entry {
        std::string name;
        SceneBuilder builder;
    };
    std::map<int, Entry> builders_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::optional<int> pendingLoad_;
};

}  // namespace kolvant
