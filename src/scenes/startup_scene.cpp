// The start-up scene: the long-lived parts (sound, the notice box, the local store, the cloud
// access, the remote configuration), the loader with its screen over the drifting night
// backdrop, and the sign-in flows with the login screen. The loader and the guest sign-in each
// end by loading the game scene.
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/generated_art.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "feedback/camera_move.h"
#include "feedback/parallax_controller.h"
#include "player/cloud_data.h"
#include "player/db_manager.h"
#include "player/game_loader.h"
#include "player/google_manager.h"
#include "player/login_manager.h"
#include "player/remote_config.h"
#include "player/startup_screens.h"
#include "run/palette.h"
#include "scenes/audio_scene.h"
#include "scenes/scenes.h"
#include "ui/game_screens.h"

namespace kolvant {

namespace {

// The drifting camera climbs kDriftHeight units per pass (see CameraMove); its speed sets
// how fast the stars go by behind the loading screen.
constexpr float kDriftHeight = 360;
constexpr float kDriftUnitsPerSecond = 2;
constexpr float kBackdropScroll = 0.02f;

// The game's night backdrop behind the loading screen, which has none of its own: a camera
// drifts upward without end and the star field under it scrolls as it climbs. The drift's
// jump back to the bottom is a downward move, which the parallax ignores, so the stars never
// jump.
void BuildDriftingBackdrop() {
    GameObject& cameraObject = GameObject::Create("Backdrop Camera");
    cameraObject.SetTag("MainCamera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.orthographicSize = 12;
    camera.backgroundColor = Palette::backdrop;
    auto& drift = cameraObject.AddComponent<CameraMove>();
    drift.moveSpeed = kDriftHeight / kDriftUnitsPerSecond;

    GameObject& backdrop = GameObject::Create("Background", &cameraObject.transform());
    backdrop.transform().SetLocalScale(Vector3(16, 26, 1));
    auto& sprite = backdrop.AddComponent<SpriteRenderer>();
    sprite.sprite = Sprite::Shape(SpriteShape::Square);
    auto material = std::make_shared<Material>(ShaderKind::Background, "backdrop");
    material->SetTexture(Shader::PropertyToID("_MainTex"),
                         GenerateStarField(256, 512, Palette::backdrop, Palette::backdropTop));
    // Flipped as in the game scene, so the stars go down the screen as the camera climbs.
    material->SetTextureScale("_MainTex", {1, -1});
    sprite.SetSharedMaterial(material);
    sprite.sortingLayer = -10;
    backdrop.AddComponent<ParallaxController>().moveSpeed = kBackdropScroll;
}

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

    BuildDriftingBackdrop();

    GameLoader& loader = GameObject::Create("GameLoader").AddComponent<GameLoader>();
    StartupScreen screen = BuildStartupScreen(loader);

    GameObject& signIn = GameObject::Create("Login");
    LoginManager& login = signIn.AddComponent<LoginManager>();
    GoogleManager& google = signIn.AddComponent<GoogleManager>();
    google.thirdPartyLogin = &login;
    LoginScreen loginScreen = BuildLoginScreen(screen.root->transform(), login, &google);
    // "Loading" alone while the guest sign-in runs; the form appears only if it fails.
    loginScreen.root->SetActive(false);
    login.loginForm = loginScreen.root;

    // The stop screen takes the login screen's place.
    Ref<GameObject> loginRoot(loginScreen.root);
    loader.StartupFailed.Add(
        [loginRoot](const std::string&) {
            if (loginRoot) loginRoot->SetActive(false);
        },
        loginRoot.get());
}

}  // namespace kolvant
