// The settings as the player meets them in the game scene the app builds: through taps on the
// real screens, with the preferences and the services' data kept on disk across restarts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/screen.h"
#include "engine/input/scripted_input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/static_strings.h"
#include "scenes/scenes.h"
#include "services/backends_fixture.h"
#include "services/services.h"
#include "settings/account_page.h"
#include "settings/settings.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

// One frame of 0.01 s matches the target rate of 100 set in Launch, so RunFor(1.0f, kFrame) covers
// about 100 frames.
constexpr float kFrame = 0.01f;
constexpr int kWidth = 540;
constexpr int kHeight = 1170;

// Each test gets its own data folder and a game already standing at the menu. A test calls Launch
// again to act out a restart: the engine is rebuilt while dir and serviceSettings stay, so what
// carries over is what was written to disk.
class SettingsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes running at the same time out of
        // each other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-settings-scene-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        serviceSettings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
        // This has to be set before StartServer and Launch, which both work from serviceSettings.
        serviceSettings.passwordHashCost = "minimum";
        // A fatal assertion in a helper returns from that helper alone, so each step asks whether
        // an earlier one failed before going on.
        if (!HasFatalFailure()) StartServer();
        if (!HasFatalFailure()) Launch();
    }
    /// A server for the game, when the test wants one.
    virtual void StartServer() {}
    void TearDown() override {
        // The engine goes first, so no game is still using the folder when it is removed.
        engine.reset();
        // This string is static and outlives the engine; without the reset, a value set during one
        // test would still be there for the next.
        StaticStrings::PrivacyPolicy = StaticStrings::kDefaultPrivacyPolicy;
        std::filesystem::remove_all(dir);
    }

    // The game as the app starts it, on this test's data folder, up to the menu.
    void Launch() {
        // On a restart the old engine must be gone before the new one is built. The make_unique
        // assignment alone would construct the new engine while the old one still existed.
        engine.reset();
        EngineOptions options;
        options.seeded = true;
        options.seed = 3;
        options.wallClockStart = 1'767'225'600.0;
        options.dataDir = dir.string();
        engine = std::make_unique<Engine>(options);
        engine->targetFrameRate = 100;
        PrefsStore::Of(*engine);
        AudioSystem::Install(*engine, AudioBackendKind::Null);
        ServiceOptions so;
        so.settings = serviceSettings;
        // The hub is looked up anew on each launch, so anything a test took from the old hub has
        // to be fetched again after a restart.
        hub = &ServiceHub::Install(*engine, so);
        Camera::SetScreenSize(kWidth, kHeight);
        Screen::SetSize(kWidth, kHeight);
        RegisterScenes(engine->scenes());
        engine->scenes().LoadSceneNow(kStartupSceneIndex);
        input = &ScriptedInput::Attach();
        // Waits at most 500 frames, 5 s of game time, and stops as soon as scene 1 is active.
        for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i)
            engine->Step(kFrame);
        ASSERT_EQ(engine->scenes().activeBuildIndex(), 1);
        engine->RunFor(1.0f, kFrame);
    }

    // The shown button named `name` or labelled `label`.
    static Button* Find(const std::string& label) {
        for (Button* button : GameObject::FindObjectsOfType<Button>()) {
            if (button->gameObject().name() == label) return button;
            const Text* text = button->gameObject().GetComponentInChildren<Text>();
            if (text && text->text == label) return button;
        }
        return nullptr;
    }

    // A tap on the middle of what `object` shows, as a player would; then any animation ends.
    void TapOn(GameObject& object, float settle = 1.0f) {
        const RectTransform* rect = RectTransform::Of(object);
        ASSERT_TRUE(rect && rect->canvas());
        // The tap is booked for the frame after the current one, so it takes effect during the
        // RunFor below. The centre is in canvas units and is converted to screen units first.
        input->Tap(static_cast<int64_t>(engine->clock().frameCount) + 1,
                   rect->canvas()->CanvasToScreen(rect->CanvasRect().center()));
        engine->RunFor(settle, kFrame);
    }
    void Tap(const std::string& label, float settle = 1.0f) {
        Button* button = Find(label);
        ASSERT_NE(button, nullptr) << label << " is not on screen";
        TapOn(button->gameObject(), settle);
    }

    // The reference belongs to the running game; after another Launch, call this again.
    Settings& OpenSettings() {
        Tap("SettingsButton");
        EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Settings);
        return *GameObject::FindObjectOfType<Settings>();
    }

    bool NoticeShown() const {
        NoticePanel* notice = NoticePanel::Instance();
        return notice && notice->gameObject().activeSelf();
    }

    LogCapture log;
    std::filesystem::path dir;
    ServiceSettings serviceSettings;
    std::unique_ptr<Engine> engine;
    ServiceHub* hub = nullptr;
    ScriptedInput* input = nullptr;
};

// The sign-ins of the account page, on each back end.
class AccountSceneTest : public SettingsSceneTest,
                         public ::testing::WithParamInterface<std::string> {
protected:
    // For any parameter other than "http", server stays null and the game runs without one.
    void StartServer() override {
        if (GetParam() != "http") return;
        server = testing::ServeOnLoopback(dir / "server", serviceSettings);
        ASSERT_TRUE(server);
    }
    // The game stops before the server it talks to, and the server before the base class deletes
    // dir, which holds the server's folder. The base class resets the engine again, which does
    // nothing on an empty pointer.
    void TearDown() override {
        engine.reset();
        server.reset();
        SettingsSceneTest::TearDown();
    }
    std::unique_ptr<testing::ServerProcess> server;
};
KOLVANT_ON_BOTH_BACKENDS(AccountSceneTest);

TEST_P(AccountSceneTest, AGuestSignsInWithGoogleFromTheAccountPage) {
    ASSERT_TRUE(hub->auth().CurrentUser());
    ASSERT_TRUE(hub->auth().CurrentUser()->IsAnonymous);
    OpenSettings();
    Tap("ACCOUNT");
    auto* page = GameObject::FindObjectOfType<AccountPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->accountText->text, "Playing as a guest");
    const std::string account = hub->settings().providerAccounts.front().email;

    // Half a second instead of the usual one, to look at the notice while the sign-in is still
    // under way.
    Tap("GOOGLE", 0.5f);
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(NoticePanel::Instance()->NoticeText->text, "Loading...Please Wait!");
    // Ends early once the notice closes; after 600 frames, 6 s, the check below reports it as
    // stuck.
    for (int i = 0; i < 600 && NoticeShown(); ++i) engine->Step(kFrame);

    EXPECT_FALSE(NoticeShown()) << "the busy notice stays up over the game";
    ASSERT_TRUE(hub->auth().CurrentUser());
    EXPECT_EQ(hub->auth().CurrentUser()->ProviderId, "google.com");
    engine->RunFor(1.0f, kFrame);
    EXPECT_EQ(page->accountText->text, "Signed in: " + account);
    EXPECT_FALSE(page->gameObject().activeSelf()) << "the page closes once signed in";
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Settings);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 1);

    // The next start goes on with that account: no guest takes its place.
    const std::string uid = hub->auth().CurrentUser()->UserId;
    // The id above is a copy, since this call replaces the hub it came from.
    Launch();
    ASSERT_TRUE(hub->auth().CurrentUser());
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, uid);
    EXPECT_EQ(hub->auth().CurrentUser()->ProviderId, "google.com");
    EXPECT_FALSE(NoticeShown());
}

TEST_F(SettingsSceneTest, VibrationSwitchedOffStaysOffAfterARestart) {
    Settings& settings = OpenSettings();
    ASSERT_TRUE(settings.vibrationToggle && settings.vibrationToggle->isOn());
    TapOn(settings.vibrationToggle->gameObject());
    EXPECT_FALSE(settings.vibrationToggle->isOn());
    // The fallback is 1, so reading 0 proves the choice was stored; a missing key would read as
    // on.
    EXPECT_EQ(PlayerPrefs::GetInt(Settings::VibrationsKey, 1), 0);

    Launch();
    // Straight into a run, without opening the settings or the pause panel.
    Tap("NORMAL");
    BrickController& brick = *Gameplay::Instance()->controller;
    ASSERT_EQ(brick._gameState, GameState::Idle);
    // Only the difference counts, so haptics recorded before the jump don't matter.
    const size_t before = hub->device().History().haptics.size();
    // A bare screen point, (135, 585), rather than a button: a quarter of the way across, at half
    // height.
    input->Tap(static_cast<int64_t>(engine->clock().frameCount) + 1,
               {kWidth * 0.25f, kHeight * 0.5f});
    engine->RunFor(0.1f, kFrame);
    // Without a real jump, the missing buzz would prove nothing, so this one is fatal.
    ASSERT_EQ(brick._gameState, GameState::GameStart) << "the tap jumps";
    EXPECT_EQ(hub->device().History().haptics.size(), before) << "the jump buzzed";
}

TEST_F(SettingsSceneTest, PrivacyOpensTheConfiguredAddress) {
    OpenSettings();
    Tap("PRIVACY");
    // Fatal because back() on an empty list is undefined.
    ASSERT_FALSE(hub->device().History().openedUrls.empty());
    EXPECT_EQ(hub->device().History().openedUrls.back(), hub->settings().privacyPolicyUrl);
    // Pins the configured value too, as the comparison above would also pass if both sides were
    // empty.
    EXPECT_EQ(hub->settings().privacyPolicyUrl, "https://kolvant.local/privacy");
}

}  // namespace
}  // namespace kolvant
