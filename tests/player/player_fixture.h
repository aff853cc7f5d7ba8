// An engine with the embedded services in memory, and the two scenes in miniature: the
// start-up scene (local store and loader) and the game scene (game manager, an update screen,
// a stand-in profile panel).
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "player/db_manager.h"
#include "player/game_loader.h"
#include "player/game_manager.h"
#include "player/player_links.h"
#include "services/services.h"
#include "support/engine_fixture.h"
#include "support/fake_notice.h"

namespace kolvant::testing {

/// Counts what the record asks of the profile panel.
class FakeProfile : public Behaviour, public ProfilePanel {
public:
    int refreshes = 0;
    int resets = 0;
    int submits = 0;
    void UpdateFields() override { ++refreshes; }
    void ResetLeaderboardEntry() override { ++resets; }
    void OnBestStored() override { ++submits; }
};

class PlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ServiceOptions so;
        so.settings.passwordHashCost = "minimum";
        so.settings.latencyFrames = 2;
        so.settings.providerAccounts = {{"ann@example.com", "Ann"}};
        hub = &ServiceHub::Install(*engine, so);
        engine->scenes().Register(0, "Startup", [this](kolvant::Scene&) { BuildStartup(); });
        engine->scenes().Register(1, "Game", [this](kolvant::Scene&) { BuildGame(); });
    }

    /// The start-up scene's long-lived parts; the loader itself only when `withLoader`.
    virtual void BuildStartup() {
        GameObject::Create("DBManager").AddComponent<DBManager>();
        auto& notice = GameObject::Create("Notice").AddComponent<FakeNotice>();
        Engine::Current().scenes().DontDestroyOnLoad(notice.gameObject());
        NoticeBox::SetCurrent(&notice);
        this->notice = &notice;
        if (withLoader) loader = &GameObject::Create("Loader").AddComponent<GameLoader>();
    }
    virtual void BuildGame() {
        GameObject& versionCanvas = GameObject::Create("VersionCanvas");
        versionCanvas.SetActive(false);
        profile = &GameObject::Create("Profile").AddComponent<FakeProfile>();
        auto& manager = GameObject::Create("GameManager").AddComponent<GameManager>();
        manager.VersionCanvas = &versionCanvas;
        manager.userProfile = profile.get();
        if (DBManager* db = DBManager::Instance()) db->profilePanel = profile.get();
        this->versionCanvas = &versionCanvas;
    }

    void Start() { engine->scenes().LoadSceneNow(0); }
    /// Start-up through to the game scene (the check, then the 3-second wait).
    void StartToGame() {
        Start();
        engine->RunFor(3.2f, kFrame);
    }
    template <class T>
    T Ok(const Task<T>& task) {
        for (int i = 0; i < 50 && !task.IsCompleted(); ++i) Frames(1);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.Error().ToString();
        return task.Result();
    }
    int ActiveScene() const { return engine->scenes().activeBuildIndex(); }
    DBManager& db() { return *DBManager::Instance(); }

    ServiceHub* hub = nullptr;
    bool withLoader = true;
    Ref<GameLoader> loader;
    Ref<FakeProfile> profile;
    Ref<FakeNotice> notice;
    Ref<GameObject> versionCanvas;
};

}  // namespace kolvant::testing
