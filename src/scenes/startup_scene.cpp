// The start-up scene: the long-lived parts (sound, the notice box, the local store, the cloud
// access, the remote configuration), the loader with its screen, and the sign-in flows with the
// login screen. The loader and the guest sign-in each end by loading the game scene.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "player/cloud_data.h"
#include "player/db_manager.h"
#include "player/game_loader.h"
#include "player/google_manager.h"
#include "player/login_manager.h"
#include "player/remote_config.h"
#include "player/startup_screens.h"
#include "scenes/audio_scene.h"
#include "scenes/scenes.h"
#include "ui/game_screens.h"

namespace kolvant {

namespace {

// One of each survives scene loads; a second copy would destroy itself, so none is built twice.
void BuildLongLivedParts() {
    BuildAudioManager();
    BuildNoticeBox();
    if (!DBManager::Instance()) GameObject::Create("DBManager").AddComponent<DBManager>();
    if (!CloudData::Instance()) GameObject::Create("CloudData").AddComponent<CloudData>();
    // Its fetch runs past the change of scene.
    if (!GameObject::FindObjectOfType<remoteConfig>()) {
        GameObject& config = GameObject::Create("RemoteConfig");
        config.AddComponent<remoteConfig>();
        Engine::Current().scenes().DontDestroyOnLoad(config);
    }
}

}  // namespace

void BuildStartupScene() {
    Engine::BuildScope scope;
    BuildLongLivedParts();

    // The night backdrop of the game behind the loading screen, which has none of its own.
    ui::Canvas("Backdrop")
        .With<Canvas>([](Canvas& c) { c.sortingOrder = -10; })
        .Children({ui::Image("Night", Color::FromBytes(0x0A, 0x0E, 0x1A)).Stretch()})
        .Build();

    GameLoader& loader = GameObject::Create("GameLoader").AddComponent<GameLoader>();
    StartupScreen screen = BuildStartupScreen(loader);

    GameObject& signIn = GameObject::Create("Login");
    LoginManager& login = signIn.AddComponent<LoginManager>();
    GoogleManager& google = signIn.AddComponent<GoogleManager>();
    google.thirdPartyLogin = &login;
    LoginScreen loginScreen = BuildLoginScreen(screen.root->transform(), login, &google);

    // The stop screen takes the login screen's place.
    Ref<GameObject> loginRoot(loginScreen.root);
    loader.StartupFailed.Add(
        [loginRoot](const std::string&) {
            if (loginRoot) loginRoot->SetActive(false);
        },
        loginRoot.get());
}

}  // namespace kolvant
