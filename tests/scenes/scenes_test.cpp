// The two scenes as the app runs them: start-up reaches the game scene with every reference in
// place, a run goes from the menu through its revive offers to its results, and a seeded bot
// session replays exactly, as it was recorded in the tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ads/watch_ad.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/screen.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/post_processing.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "feedback/audio_manager.h"
#include "feedback/critical_jump.h"
#include "feedback/end_panel.h"
#include "feedback/in_game_setting.h"
#include "feedback/parallax_controller.h"
#include "feedback/particle_controller.h"
#include "feedback/trail_multiplier.h"
#include "player/cloud_data.h"
#include "player/db_manager.h"
#include "player/game_manager.h"
#include "player/login_manager.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "scene_backends.h"
#include "scene_game.h"
#include "scenes/menu_player_card.h"
#include "scenes/run_recorder.h"
#include "scenes/scenes.h"
#include "services/services.h"
#include "settings/quality_setting.h"
#include "support/engine_fixture.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"

namespace kolvant {

// Names a mode in test listings.
void PrintTo(GameMode mode, std::ostream* out) {
    *out << (mode == GameMode::Color ? "Color" : "Normal");
}

namespace {

constexpr float kFrame = 0.01f;
constexpr int kWidth = 540;
constexpr int kHeight = 1170;

// Everything the app installs, on a fresh engine.
std::unique_ptr<Engine> MakeGame(uint32_t seed, const SceneOptions& scenes, bool offline = false) {
    return testing::MakeGameEngine(seed, scenes, nullptr, offline);
}

// Steps until the game scene is the active one, at most `seconds`.
bool ReachGame(Engine& engine, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        if (engine.scenes().activeBuildIndex() == 1) return true;
        engine.Step(kFrame);
    }
    return engine.scenes().activeBuildIndex() == 1;
}

class ScenesTest : public ::testing::Test {
protected:
    LogCapture log;
    std::unique_ptr<Engine> engine;
};

TEST_F(ScenesTest, StartupBuildsTheLongLivedPartsAndReachesTheGameScene) {
    engine = MakeGame(7, {});
    EXPECT_EQ(engine->scenes().activeBuildIndex(), kStartupSceneIndex);
    Ref<DBManager> db = DBManager::Instance();
    Ref<CloudData> cloud = CloudData::Instance();
    Ref<AudioManager> audio = AudioManager::Instance();
    Ref<NoticePanel> notice = NoticePanel::Instance();
    ASSERT_TRUE(db && cloud && audio && notice);
    // Every channel of the channel map exists, and the table plays what the run names.
    EXPECT_GE(audio->ClipSource.size(), 18u);
    for (const char* clip :
         {"Jump", "Score", "Orb", "BreakDie", "LavaDie", "SlowIn", "Panel", "Failed"}) {
        bool found = false;
        for (const Sounds& row : audio->sounds) found = found || (row.name == clip && row.clip);
        EXPECT_TRUE(found) << clip;
    }

    // Behind the loading screen the camera drifts upward and the stars scroll as it climbs.
    Camera* backdropCamera = Camera::main();
    auto* stars = GameObject::FindObjectOfType<ParallaxController>();
    ASSERT_TRUE(backdropCamera && stars);
    engine->StepFrames(3, kFrame);
    ASSERT_EQ(engine->scenes().activeBuildIndex(), kStartupSceneIndex);
    EXPECT_GT(backdropCamera->transform().position().y, 0);
    ASSERT_TRUE(stars->mat);
    EXPECT_LT(stars->mat->mainTextureOffset().y, 0);

    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    engine->StepFrames(2, kFrame);
    EXPECT_TRUE(db && cloud && audio && notice) << "the long-lived parts survive the change";
    EXPECT_EQ(DBManager::Instance(), db.get());
    EXPECT_FALSE(db->userId.empty());

    Gameplay* director = Gameplay::Instance();
    ASSERT_TRUE(director);
    EXPECT_TRUE(director->scoreDisplay);
    EXPECT_TRUE(director->adPanel);
    EXPECT_TRUE(director->endPanel);
    EXPECT_TRUE(director->gameName);
    EXPECT_TRUE(director->ratePanel);
    EXPECT_EQ(director->pooledPlatforms.size(), static_cast<size_t>(Gameplay::PoolSize));
    for (const auto& row : director->pooledPlatforms) {
        EXPECT_TRUE(row->ColorWall->colorBorder) << "every colour wall glows";
        EXPECT_TRUE(row->LeftWall->GetComponent<ParticleController>()) << "side pieces puff dust";
    }
    BrickController& brick = *director->controller;
    EXPECT_TRUE(brick.shield && brick.TrailMultiplier && brick.lavaWall && brick.camShake &&
                brick.Settings);
    EXPECT_TRUE(director->timerPanel) << "the resume countdown";
    auto* trail = dynamic_cast<TrailMultiplier*>(brick.TrailMultiplier.get());
    ASSERT_TRUE(trail);
    EXPECT_TRUE(trail->scaler && trail->bottomCount && trail->TopCount && trail->Mask)
        << "the HUD's label";

    GameManager* manager = GameManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->userProfile && manager->leaderboardManager && manager->VersionCanvas &&
                manager->fireWorks);
    EXPECT_EQ(manager->RankIcons.size(), 3u);
    EXPECT_TRUE(QualitySetting::Instance());

    PanelManager* panels = PanelManager::Instance();
    ASSERT_TRUE(panels);
    ASSERT_EQ(panels->_panels.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(panels->_panels[i]) << i;
    EXPECT_TRUE(panels->_panels[0]->activeSelf()) << "the menu shows first";
    for (size_t i = 1; i < 6; ++i) EXPECT_FALSE(panels->_panels[i]->activeSelf()) << i;
    // The profile, settings and leaderboard entries are the real screens, not empty stand-ins.
    for (size_t i : {1u, 2u, 3u}) EXPECT_GT(panels->_panels[i]->transform().childCount(), 0) << i;
    EXPECT_TRUE(panels->ratePanel);
    EXPECT_TRUE(panels->ExitPanel) << "the back key pauses a run";
    EXPECT_TRUE(QualitySetting::Instance()->qualitySlider) << "the settings' graphics slider";
    EXPECT_FALSE(log.Contains("Invalid Scene State"));
}

TEST_F(ScenesTest, ALostRunOffersItsRevivesAndEndsInTheMenu) {
    engine = MakeGame(11, {});
    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    RunRecorder& recorder = *GameObject::FindObjectOfType<RunRecorder>(true);
    PanelManager& panels = *PanelManager::Instance();

    director.SetGameplayMode(0);
    EXPECT_EQ(panels.selectedPanel, PanelTypes::Game);
    EXPECT_EQ(director.currentLives, 2);
    // A first tap starts the run; without more the brick falls to the bottom wall.
    brick.HandleInput({10, kHeight / 2.0f});
    ASSERT_EQ(brick._gameState, GameState::GameStart);
    for (int i = 0; i < 600 && brick._gameState != GameState::GameOver; ++i) engine->Step(kFrame);
    ASSERT_EQ(brick._gameState, GameState::GameOver);
    EXPECT_EQ(recorder.deaths, 1);

    // After the death sequence the offer opens; left alone its countdown runs out.
    auto* offer = GameObject::FindObjectOfType<WatchAd>(true);
    ASSERT_TRUE(offer);
    for (int i = 0; i < 400 && !offer->gameObject().activeSelf(); ++i) engine->Step(kFrame);
    EXPECT_TRUE(offer->gameObject().activeSelf());
    EXPECT_EQ(recorder.revivesOffered, 1);
    for (int i = 0; i < 1000 && recorder.runs == 0; ++i) engine->Step(kFrame);
    EXPECT_EQ(recorder.runs, 1);
    EXPECT_EQ(recorder.scores, std::vector<int>{0});

    // The results stay up until the player leaves them for the menu.
    auto* results = GameObject::FindObjectOfType<EndPanel>(true);
    ASSERT_TRUE(results && results->endPanel);
    engine->RunFor(1.0f, kFrame);
    EXPECT_TRUE(results->endPanel->activeInHierarchy());
    results->AnimateClosePanel(false);
    engine->RunFor(1.5f, kFrame);
    EXPECT_EQ(panels.selectedPanel, PanelTypes::Menu);
    EXPECT_FALSE(results->endPanel->activeInHierarchy());
}

// The shielded brick knocks a side piece of the first row away; the run ends and the next one
// lays that row out again. Every side piece of the new run stands still where it was laid,
// turned square, rather than carrying its old knock-back through the column.
TEST_F(ScenesTest, APieceKnockedAwayIsStillWhenItsRowIsLaidOutAgain) {
    engine = MakeGame(19, {});
    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    auto* shield = dynamic_cast<CriticalJump*>(brick.shield.get());
    ASSERT_TRUE(shield);

    director.SetGameplayMode(0);
    brick.HandleInput({10, kHeight / 2.0f});
    ASSERT_EQ(brick._gameState, GameState::GameStart);
    shield->AddShieldBuild(shield->maxShieldBuildUp, 0.1f);
    ASSERT_TRUE(shield->IsShieldActive());

    // Hold the brick below the first row until the row's left piece has slid in, then throw
    // it up into the piece's inner end.
    PlatformManager& row = *director.pooledPlatforms[0];
    ASSERT_TRUE(row.gameObject().activeSelf());
    Platform& struck = *row.LeftWall;
    const float rowY = row.transform().position().y;
    auto hold = [&brick](Vector2 at) {
        brick.transform().SetPosition({at.x, at.y, 0});
        brick._rigidbody2D->SetVelocity({0, 0});
    };
    for (int i = 0; i < 300 && !struck.doneAnimation; ++i) {
        hold({0, rowY - 6});
        engine->Step(kFrame);
    }
    ASSERT_TRUE(struck.doneAnimation);
    // A left piece reaches from its outer end inward by 20 units at scale 1.
    const float inner = struck.transform().position().x + 20 * struck.transform().localScale().x;
    hold({inner - 0.6f, rowY - 2});
    brick._rigidbody2D->SetVelocity({0, 15});
    for (int i = 0; i < 100 && !struck.collided; ++i) engine->Step(kFrame);
    ASSERT_TRUE(struck.collided) << "the shielded brick breaks through";

    // The brick falls to its death; the offer runs out and the results offer to play again.
    auto* results = GameObject::FindObjectOfType<EndPanel>(true);
    ASSERT_TRUE(results && results->endPanel);
    for (int i = 0; i < 2000 && !results->endPanel->activeInHierarchy(); ++i) engine->Step(kFrame);
    ASSERT_TRUE(results->endPanel->activeInHierarchy());
    results->AnimateClosePanel(true);
    for (int i = 0; i < 200 && brick._gameState != GameState::Idle; ++i) engine->Step(kFrame);
    engine->RunFor(1.0f, kFrame);
    ASSERT_TRUE(row.gameObject().activeSelf()) << "the first row is laid out again";

    struct Laid {
        Platform* piece;
        Vector3 position;
    };
    std::vector<Laid> laid;
    for (const auto& r : director.pooledPlatforms) {
        if (!r->gameObject().activeSelf()) continue;
        for (Platform* side : {r->LeftWall.get(), r->RightWall.get()}) {
            ASSERT_TRUE(side->gameObject().activeInHierarchy());
            laid.push_back({side, side->transform().position()});
        }
    }
    ASSERT_EQ(laid.size(), 8u);
    engine->RunFor(2.0f, kFrame);
    for (const Laid& l : laid) {
        const Rigidbody2D& body = *l.piece->rigidBody;
        EXPECT_EQ(body.velocity(), Vector2(0, 0)) << l.piece->gameObject().name();
        EXPECT_EQ(body.angularVelocity(), 0.0f);
        EXPECT_NEAR(body.rotation(), 0.0f, 1e-4f);
        const Vector3 now = l.piece->transform().position();
        EXPECT_NEAR(now.x, l.position.x, 1e-4f) << "the piece stays in the column";
        EXPECT_NEAR(now.y, l.position.y, 1e-4f);
    }
}

class ScenesBackendTest : public testing::SceneBackendTest {};
KOLVANT_ON_BOTH_BACKENDS(ScenesBackendTest);

// Until the game scene shows, a first start says "Loading" alone: the login form stays away
// unless the guest sign-in fails (offline, or no server to answer). The menu's first frame
// already shows the player's record.
TEST_P(ScenesBackendTest, AFirstStartShowsLoadingAloneAndTheCardShowsTheRecordAtOnce) {
    for (bool offline : {false, true}) {
        if (offline && server) server->Kill();
        engine = MakeGame(23, {}, offline && !server);
        auto* login = GameObject::FindObjectOfType<LoginManager>();
        ASSERT_TRUE(login && login->FirstPanel && login->FirstPanel->transform().parent());
        // The form holds the sign-in panel.
        const Ref<GameObject> form(&login->FirstPanel->transform().parent()->gameObject());
        bool formShown = false;
        for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i) {
            formShown = formShown || form->activeInHierarchy();
            engine->Step(kFrame);
        }
        ASSERT_EQ(engine->scenes().activeBuildIndex(), 1) << offline;
        EXPECT_EQ(formShown, offline) << "the form is offered only when the guest sign-in fails";
        if (!offline) {
            // The guest's first record went to the back end before the game scene.
            ServiceHub& hub = *ServiceHub::Find();
            ASSERT_TRUE(hub.auth().CurrentUser());
            std::optional<bool> stored;
            DatabaseReference(&hub.database(), {"Users", hub.auth().CurrentUser()->UserId, "Data"})
                .GetValueAsync()
                .Then([&](const DataSnapshot& d) { stored = d.Exists(); },
                      [](const ServiceError&) {});
            for (int i = 0; i < 20 && !stored; ++i) engine->Step(kFrame);
            EXPECT_EQ(stored, true);
        }

        // What this frame draws.
        const DBManager& db = *DBManager::Instance();
        auto* card = GameObject::FindObjectOfType<MenuPlayerCard>();
        ASSERT_TRUE(card && card->playerName && card->money);
        ASSERT_FALSE(db.userName.empty());
        EXPECT_EQ(card->playerName->text, db.userName) << offline;
        EXPECT_EQ(card->money->text, std::to_string(db.money));
        engine.reset();
    }
}

// When the guest sign-in fails, the form it offers stays while the player types and while the
// sign-in they started runs; the game scene follows once they are done.
TEST_P(ScenesBackendTest, AFailedGuestSignInLeavesTheFormToThePlayerUntilTheyAreDone) {
    if (server) server->Kill();
    engine = MakeGame(31, {}, !server);
    auto* login = GameObject::FindObjectOfType<LoginManager>();
    ASSERT_TRUE(login && login->emailField && login->passField && login->FirstPanel);
    const Ref<GameObject> form(&login->FirstPanel->transform().parent()->gameObject());
    for (int i = 0; i < 200 && !form->activeInHierarchy(); ++i) engine->Step(kFrame);
    ASSERT_TRUE(form->activeInHierarchy());

    login->emailField->ActivateInputField();
    login->emailField->SetText("climber@example.com");
    engine->RunFor(6.0f, kFrame);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), kStartupSceneIndex) << "taken while typing";
    ASSERT_TRUE(form->activeInHierarchy());

    // On to the password, through a few frames where neither field has the keyboard.
    login->emailField->DeactivateInputField();
    engine->StepFrames(5, kFrame);
    login->passField->ActivateInputField();
    login->passField->SetText("tall-tower-42");
    engine->RunFor(3.0f, kFrame);
    ASSERT_EQ(engine->scenes().activeBuildIndex(), kStartupSceneIndex);
    login->passField->DeactivateInputField();
    engine->StepFrames(5, kFrame);
    login->LoginEmail();
    engine->RunFor(3.0f, kFrame);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), kStartupSceneIndex) << "the error unread";
    NoticePanel* notice = NoticePanel::Instance();
    ASSERT_TRUE(notice && notice->gameObject().activeSelf() && notice->CloseButton->activeSelf());
    EXPECT_EQ(notice->NoticeText->text, "Login Failed!");

    notice->CloseButton->GetComponent<Button>()->Press();
    for (int i = 0; i < 300 && engine->scenes().activeBuildIndex() != 1; ++i) engine->Step(kFrame);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 1) << "the game follows once the player is done";
}

// The menu frames the brick waiting at its start with the scene's own look, before the first
// run and after it; a tap on the menu beside its buttons starts nothing.
TEST_F(ScenesTest, TheMenuShowsTheWaitingBrickBeforeAndAfterARun) {
    engine = MakeGame(29, {});
    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    engine->RunFor(1.0f, kFrame);
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    PanelManager& panels = *PanelManager::Instance();
    ScriptedInput& input = ScriptedInput::Attach();
    auto frame = [this] { return static_cast<int64_t>(engine->clock().frameCount); };
    ASSERT_TRUE(director.PostProcess);
    const Vignette& vignette =
        *director.PostProcess->GetComponent<Volume>()->profile->Get<Vignette>();
    const float look = vignette.intensity;
    EXPECT_GT(look, 0.0f);
    const Vector3 rest = brick.GetBrickPosition();
    auto* sprite = brick._spriteRenderer.get();
    ASSERT_TRUE(sprite);
    auto* shield = dynamic_cast<CriticalJump*>(brick.shield.get());
    ASSERT_TRUE(shield && shield->spriteRenderer);
    const int gaugeClip = Shader::PropertyToID("_RadialClip2");

    auto expectWaitingOnTheMenu = [&](const char* when) {
        EXPECT_EQ(panels.selectedPanel, PanelTypes::Menu) << when;
        EXPECT_TRUE(sprite->enabled()) << when;
        EXPECT_EQ(brick.GetBrickPosition(), rest) << when;
        EXPECT_FLOAT_EQ(vignette.intensity, look) << when;
        EXPECT_FLOAT_EQ(shield->spriteRenderer->GetFloat(gaugeClip), 360.0f)
            << "an empty shield gauge " << when;
        // Beside the buttons, below the player card.
        const GameState before = brick._gameState;
        input.Tap(frame() + 1, {kWidth * 0.1f, kHeight * 0.5f});
        engine->RunFor(0.5f, kFrame);
        EXPECT_EQ(brick._gameState, before) << when;
        EXPECT_EQ(brick.GetBrickPosition(), rest) << when;
        EXPECT_EQ(panels.selectedPanel, PanelTypes::Menu) << when;
    };
    expectWaitingOnTheMenu("before the first run");

    director.SetGameplayMode(0);
    brick.HandleInput({10, kHeight / 2.0f});
    auto* offer = GameObject::FindObjectOfType<WatchAd>(true);
    auto* results = GameObject::FindObjectOfType<EndPanel>(true);
    ASSERT_TRUE(offer && results && results->endPanel);
    for (int i = 0; i < 2000 && !results->endPanel->activeInHierarchy(); ++i) engine->Step(kFrame);
    ASSERT_TRUE(results->endPanel->activeInHierarchy());
    results->AnimateClosePanel(false);
    engine->RunFor(1.5f, kFrame);
    expectWaitingOnTheMenu("after a run");

    // A run left from the pause panel.
    auto* pause = GameObject::FindObjectOfType<InGameSetting>(true);
    ASSERT_TRUE(pause);
    director.SetGameplayMode(1);
    brick.HandleInput({10, kHeight / 2.0f});
    shield->AddShieldBuild(shield->maxShieldBuildUp, 0.1f);
    engine->RunFor(0.2f, kFrame);
    ASSERT_TRUE(shield->IsShieldActive());
    pause->PanelStatus(0);
    engine->RunFor(0.5f, kFrame);
    ASSERT_EQ(brick._gameState, GameState::GamePaused);
    pause->ExitMatch();
    engine->RunFor(1.5f, kFrame);
    EXPECT_TRUE(director.PostProcess->activeSelf()) << "the menu keeps the scene's look";
    EXPECT_FALSE(shield->IsShieldActive()) << "the run's shield ends with it";
    EXPECT_FALSE(shield->ShieldSprite->gameObject().activeInHierarchy());
    expectWaitingOnTheMenu("after leaving a paused run");
}

// Each graphics level puts its own backdrop material on; the stars go on scrolling with the
// view on whichever one is drawn, from where they stood, and the level's look is kept.
TEST_F(ScenesTest, TheDrawnBackdropScrollsWithTheViewAtEveryGraphicsLevel) {
    engine = MakeGame(17, {});
    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    engine->StepFrames(2, kFrame);
    QualitySetting& quality = *QualitySetting::Instance();
    ASSERT_TRUE(quality.Background && quality.qualitySlider && Camera::main());
    SpriteRenderer& backdrop = *quality.Background;
    Transform& view = Camera::main()->transform();
    auto drawnOffset = [&backdrop] { return backdrop.sharedMaterial()->mainTextureOffset().y; };

    for (QualityLevel level :
         {QualityLevel::Low, QualityLevel::High, QualityLevel::Medium, QualityLevel::Low}) {
        const float stood = drawnOffset();
        quality.qualitySlider->SetValue(static_cast<float>(level));
        engine->StepFrames(1, kFrame);
        ASSERT_EQ(quality.currentQuality, level);
        EXPECT_EQ(backdrop.sharedMaterial()->lit, level != QualityLevel::Low) << QualityName(level);
        EXPECT_NE(backdrop.sharedMaterial().get(), quality.litBG.get())
            << "the level's own materials never scroll";
        EXPECT_NE(backdrop.sharedMaterial().get(), quality.UnlitBG.get());
        EXPECT_FLOAT_EQ(drawnOffset(), stood) << "no jump at the swap";

        view.SetPosition(view.position() + Vector3(0, 1, 0));
        engine->StepFrames(1, kFrame);
        EXPECT_LT(drawnOffset(), stood) << QualityName(level);
    }
}

// The button whose label reads `label`, by its centre in screen pixels (origin bottom-left).
std::optional<Vector2> ButtonAt(const std::string& label) {
    for (Button* button : GameObject::FindObjectsOfType<Button>()) {
        const Text* text = button->gameObject().GetComponentInChildren<Text>();
        if (!text || text->text != label) continue;
        const Vector2 c = RectTransform::Of(button->gameObject())->CanvasRect().center();
        return Vector2(c.x * kWidth / 1080.0f, c.y * kHeight / 2340.0f);
    }
    return std::nullopt;
}

TEST_F(ScenesTest, TapsPlayFromTheMenuAndTheBackKeyPausesTheRun) {
    engine = MakeGame(13, {});
    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    engine->RunFor(1.0f, kFrame);
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    ScriptedInput& input = ScriptedInput::Attach();
    auto frame = [this] { return static_cast<int64_t>(engine->clock().frameCount); };

    const std::optional<Vector2> color = ButtonAt("COLOR");
    ASSERT_TRUE(color);
    input.Tap(frame() + 1, *color);
    engine->RunFor(0.5f, kFrame);
    EXPECT_EQ(director.gameMode, GameMode::Color);
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Game);
    EXPECT_EQ(brick._gameState, GameState::Idle) << "the button's tap is not the first jump";

    input.Tap(frame() + 1, {kWidth * 0.25f, kHeight * 0.5f});
    engine->StepFrames(3, kFrame);
    EXPECT_EQ(brick._gameState, GameState::GameStart);

    input.KeyPress(frame() + 1, KeyCode::Back);
    engine->StepFrames(3, kFrame);
    EXPECT_EQ(brick._gameState, GameState::GamePaused);
}

// A tap acts in the frame it is pressed, held or not: the run's first (which also starts it)
// and every later one, by finger, mouse or tap key.
TEST_F(ScenesTest, EveryTapActsOnItsPress) {
    engine = MakeGame(31, {});
    ASSERT_TRUE(ReachGame(*engine, 5.0f));
    engine->RunFor(1.0f, kFrame);
    BrickController& brick = *Gameplay::Instance()->controller;
    ScriptedInput& input = ScriptedInput::Attach();
    auto frame = [this] { return static_cast<int64_t>(engine->clock().frameCount); };
    InputSystem& in = InputSystem::Get();
    const Vector2 left{kWidth * 0.25f, kHeight * 0.5f};
    enum class Kind { Finger, Mouse, Key };
    auto press = [&](Kind kind, bool down) {
        switch (kind) {
            case Kind::Finger:
                if (down)
                    input.TouchDown(frame() + 1, 3, left);
                else
                    input.TouchUp(frame() + 1, 3, left);
                break;
            case Kind::Mouse:
                in.QueueMouseButton(0, down, left);
                break;
            case Kind::Key:
                if (down)
                    input.KeyDown(frame() + 1, KeyCode::A);
                else
                    input.KeyUp(frame() + 1, KeyCode::A);
                break;
        }
    };

    for (Kind kind : {Kind::Finger, Kind::Mouse, Kind::Key}) {
        const std::optional<Vector2> normal = ButtonAt("NORMAL");
        ASSERT_TRUE(normal);
        input.Click(frame() + 1, *normal);
        engine->RunFor(0.5f, kFrame);
        ASSERT_EQ(brick._gameState, GameState::Idle);
        for (int tap = 0; tap < 3; ++tap) {
            // Each tap comes once the brick is falling, so only a jump can turn it upward.
            for (int i = 0; i < 200 && tap > 0 && brick._rigidbody2D->velocity().y >= 0; ++i)
                engine->Step(kFrame);
            press(kind, true);
            engine->Step(kFrame);
            EXPECT_EQ(brick._gameState, GameState::GameStart)
                << static_cast<int>(kind) << " " << tap;
            EXPECT_GT(brick._rigidbody2D->velocity().y, 15.0f)
                << "jumped on the press " << static_cast<int>(kind) << " " << tap;
            engine->RunFor(0.26f, kFrame);  // held
            press(kind, false);
            engine->Step(kFrame);
        }
        // Back to the menu for the next kind.
        PanelManager::Instance()->SetCanvasState("Menu");
        engine->RunFor(0.5f, kFrame);
    }
}

struct Session {
    int runs = 0, deaths = 0, revivesOffered = 0, score = 0;
    std::vector<int> scores;
    uint64_t hash = 0;
    bool operator==(const Session&) const = default;
};

Session PlayAutoplay(uint32_t seed, GameMode mode, int frames) {
    SceneOptions scenes;
    scenes.autoplay = true;
    scenes.autoplayMode = mode;
    auto engine = MakeGame(seed, scenes);
    for (int i = 0; i < frames; ++i) engine->Step(kFrame);
    Session s;
    if (const RunRecorder* recorder = GameObject::FindObjectOfType<RunRecorder>(true)) {
        s.runs = recorder->runs;
        s.deaths = recorder->deaths;
        s.revivesOffered = recorder->revivesOffered;
        s.scores = recorder->scores;
    }
    // The brick, the score, the camera and every row, as they stand at the end.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    if (Gameplay* director = Gameplay::Instance()) {
        const Vector3 brick = director->controller->GetBrickPosition();
        mix(&brick, sizeof brick);
        s.score = director->CurrentScore;
        mix(&director->CurrentScore, sizeof(int));
        if (Camera* camera = Camera::main()) {
            const Vector3 cam = camera->transform().position();
            mix(&cam, sizeof cam);
        }
        for (const auto& row : director->pooledPlatforms) {
            const Vector3 p = row->transform().position();
            mix(&p, sizeof p);
        }
    }
    s.hash = h;
    return s;
}

nlohmann::ordered_json ToJson(const Session& s) {
    nlohmann::ordered_json j;
    j["runs"] = s.runs;
    j["deaths"] = s.deaths;
    j["revivesOffered"] = s.revivesOffered;
    j["score"] = s.score;
    j["scores"] = s.scores;
    j["hash"] = fmt::format("{:016x}", s.hash);
    return j;
}

// The expected sessions are kept in the tree, one file per mode, so that a change which alters
// every run alike still shows. When a change is meant to alter the simulation, run this test with
// KOLVANT_UPDATE_GOLDEN=1 in the environment (KOLVANT_UPDATE_GOLDEN=1 ctest -R ScenesGoldenTest
// in the build tree): it rewrites the files, which go into the same commit as the change.
std::filesystem::path GoldenFile(GameMode mode) {
    return std::filesystem::path(KOLVANT_SOURCE_DIR) / "tests" / "scenes" / "golden" /
           (mode == GameMode::Color ? "color.json" : "normal.json");
}

// One mode per test, so the two long sessions run side by side.
class ScenesGoldenTest : public ::testing::TestWithParam<GameMode> {};

TEST_P(ScenesGoldenTest, ASeededAutoplaySessionReplaysExactly) {
    LogCapture log;
    const GameMode mode = GetParam();
    const Session first = PlayAutoplay(5, mode, 3000);
    const Session second = PlayAutoplay(5, mode, 3000);
    ASSERT_EQ(first, second) << "two sessions of one process differ";
    EXPECT_TRUE(first.score > 0 || first.runs > 0) << "the bot played";
    EXPECT_EQ(first.scores.size(), static_cast<size_t>(first.runs));

    const std::filesystem::path file = GoldenFile(mode);
    const nlohmann::ordered_json played = ToJson(first);
    if (const char* update = std::getenv("KOLVANT_UPDATE_GOLDEN"); update && *update) {
        std::ofstream(file) << played.dump(2) << "\n";
        std::cout << "Rewrote " << file.string() << "\n";
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::ordered_json expected =
        nlohmann::ordered_json::parse(text.str(), nullptr, false);
    EXPECT_EQ(played, expected)
        << "The seeded session differs from the one recorded in " << file.string()
        << ".\nPlayed:   " << played.dump() << "\nRecorded: " << expected.dump()
        << "\nIf the change is meant to alter the simulation, rerun this test with "
           "KOLVANT_UPDATE_GOLDEN=1 to rewrite the file, and commit it with the change.";
}

INSTANTIATE_TEST_SUITE_P(BothModes, ScenesGoldenTest,
                         ::testing::Values(GameMode::Normal, GameMode::Color),
                         [](const ::testing::TestParamInfo<GameMode>& info) {
                             return info.param == GameMode::Color ? std::string("Color")
                                                                  : std::string("Normal");
                         });

}  // namespace
}  // namespace kolvant
