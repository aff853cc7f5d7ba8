// The settings dialog as the scene builds it, walked button by button on the screens' flow,
// and the account page signing a guest in with e-mail from the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/particle_system.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_builder.h"
#include "feedback/fireworks.h"
#include "player/cloud_data.h"
#include "player/login_manager.h"
#include "settings/account_page.h"
#include "settings/quality_setting.h"
#include "settings/settings.h"
#include "settings/settings_screens.h"
#include "settings_fixture.h"
#include "social/leaderboard_manager.h"
#include "ui/game_screens.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"
#include "ui/panel_slide.h"
#include "ui/warning.h"

namespace kolvant {
namespace {

class SettingsWalkTest : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The game scene, so that the sign-in flows find it loaded as in the game.
        engine->scenes().Register(1, "Game", [this](Scene&) { BuildScene(); });
        engine->scenes().LoadSceneNow(1);
        boardOpened = LeaderboardManager::OnPanelOpen.Add([this](int type) { boardTabs.push_back(type); });
        Frames(1);
    }
    void BuildScene() {
        sound = &GameObject::Create("Sound").AddComponent<testing::RecordingSound>();
        SoundPlayer::SetCurrent(sound);
        games = &GameObject::Create("GameManager").AddComponent<GameManager>();
        GameObject& canvas = ui::Canvas("SettingsCanvas").Build();
        leaderboard = &ui::Empty("Leaderboard").Stretch().Active(false).With<PanelSlide>().Build(&canvas.transform());
        boards = &GameObject::Create("Boards").AddComponent<LeaderboardManager>();
        quality = &GameObject::Create("Quality").AddComponent<QualitySetting>();
        SettingsScreenLinks links;
        links.leaderboardPanel = leaderboard;
        links.leaderboardSlider = leaderboard->GetComponent<PanelSlide>();
        links.quality = quality;
        s = BuildSettingsScreen(canvas.transform(), links);
        screens = BuildGameScreens({}, {}, ScreenSlots{nullptr, s.root, leaderboard});
        GameObject& fireworks = GameObject::Create("Fireworks");
        fireworks.AddComponent<Fireworks>().fireworksPS = {
            &GameObject::Create("Burst", &fireworks.transform()).AddComponent<ParticleSystem>()};
        games->fireWorks = &fireworks;
        GameObject::Create("Cloud").AddComponent<CloudData>();
    }
    void TearDown() override {
        LeaderboardManager::OnPanelOpen.Remove(boardOpened);
        SettingsTest::TearDown();
    }
    PanelTypes State() const { return screens.manager->selectedPanel; }
    void OpenSettings() {
        Press(screens.menu.settingsButton);
    }
    /// Presses and lets any animation end.
    void Press(Button* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->gameObject().activeInHierarchy()) << b->gameObject().name();
        b->Press();
        ++presses;
        Frames(40);
    }

    GameObject* leaderboard = nullptr;
    LeaderboardManager* boards = nullptr;
    QualitySetting* quality = nullptr;
    SettingsScreen s;
    GameScreens screens;
    EventHandle boardOpened = 0;
    std::vector<int> boardTabs;
    size_t presses = 0;
};

TEST_F(SettingsWalkTest, EveryButtonOfTheDialog) {
    OpenSettings();
    EXPECT_EQ(State(), PanelTypes::Settings);
    EXPECT_TRUE(s.root->activeSelf());
    EXPECT_EQ(s.version->text, "Version: " + Application::version());
    EXPECT_EQ(s.settings->leaderboardManager.get(), boards);

    // The boards open on the Normal tab; their back slides them out to the menu.
    Press(s.leaderboardButton);
    EXPECT_EQ(State(), PanelTypes::Leaderboard);
    EXPECT_TRUE(leaderboard->activeSelf());
    EXPECT_EQ(boardTabs, std::vector<int>{0});
    s.settings->OnDisableLeaderBoardPanel();
    Frames(40);
    EXPECT_EQ(State(), PanelTypes::Menu);
    EXPECT_FALSE(leaderboard->activeSelf());
    EXPECT_FALSE(s.root->activeSelf());
    OpenSettings();

    // Addresses: empty store and more-games addresses do nothing; the privacy page always opens.
    Press(s.rateButton);
    Press(s.moreGamesButton);
    EXPECT_TRUE(device().openedUrls.empty());
    StaticStrings::RateUs = "https://store.example.com/kolvant";
    StaticStrings::MoreGames = "https://store.example.com/maker";
    Press(s.rateButton);
    Press(s.moreGamesButton);
    Press(s.privacyButton);
    EXPECT_EQ(device().openedUrls,
              (std::vector<std::string>{StaticStrings::RateUs, StaticStrings::MoreGames, StaticStrings::PrivacyPolicy}));

    Press(s.shareButton);
    EXPECT_EQ(device().shared.size(), 1u);
    Press(s.languageButton);
    EXPECT_EQ(log.Count("Language Changed"), 1u);
    Press(s.notificationsButton);
    EXPECT_EQ(PlayerPrefs::GetInt(Settings::NotificationsKey), 1);

    // Credits fire the fireworks 0.6 s later; about and credits close with their animation.
    Press(s.creditsButton);
    EXPECT_TRUE(s.credits->activeSelf());
    Frames(30);
    EXPECT_TRUE(games->fireWorks->GetComponent<Fireworks>()->fireworksPS[0]->isPlaying());
    Press(s.creditsClose);
    EXPECT_FALSE(s.credits->activeSelf());
    Press(s.aboutButton);
    EXPECT_TRUE(s.about->activeSelf());
    Press(s.aboutClose);
    EXPECT_FALSE(s.about->activeSelf());
    Press(s.accountButton);
    EXPECT_TRUE(s.account->activeSelf());
    Press(s.accountClose);
    EXPECT_FALSE(s.account->activeSelf());

    // Sign-out and reset ask first; the reset prompt's warning is drawn in its colour.
    Press(s.signOutButton);
    ASSERT_TRUE(s.warning->gameObject().activeSelf());
    EXPECT_EQ(s.warning->Prompt->text, StaticStrings::SignOut);
    Press(s.warningNo);
    EXPECT_FALSE(s.warning->gameObject().activeSelf());
    EXPECT_EQ(log.Count("Data Reset !!"), 0u);
    Press(s.resetButton);
    ASSERT_TRUE(s.warning->gameObject().activeSelf());
    EXPECT_EQ(s.warning->selectedWarning, WarningType::Delete);
    const TextLayout& prompt = s.warning->Prompt->Layout();
    ASSERT_FALSE(prompt.glyphs.empty());
    EXPECT_TRUE(prompt.plainText.starts_with("Warning !!")) << prompt.plainText;
    EXPECT_EQ(prompt.glyphs.front().color, Color::FromBytes(0xF7, 0xA9, 0x55));
    EXPECT_EQ(prompt.glyphs.back().color, s.warning->Prompt->color);
    Press(s.warningYes);
    EXPECT_EQ(log.Count("Data Reset !!"), 1u);
    EXPECT_FALSE(s.warning->gameObject().activeSelf());

    // The graphics slider belongs to the quality setting.
    s.qualitySlider->SetValue(1);
    EXPECT_EQ(quality->currentQuality, QualityLevel::Medium);
    EXPECT_EQ(PlayerPrefs::GetInt(QualitySetting::QUALITY_PREF_KEY), 1);
    EXPECT_EQ(s.qualityText->text, "M");
    EXPECT_TRUE(log.Contains("Applied Medium Quality Settings"));

    Press(s.closeButton);
    EXPECT_EQ(State(), PanelTypes::Menu);
    EXPECT_FALSE(s.root->activeSelf());
    // The vibration switch's first start, then every button.
    EXPECT_EQ(sound->Count(0, "Click"), 1u + presses);
}

TEST_F(SettingsWalkTest, TheAccountPageSignsAGuestInWithEmailWithoutASecondGuest) {
    const AuthUser guest = SignInGuest();
    OpenSettings();
    Press(s.accountButton);
    EXPECT_EQ(s.accountPage->accountText->text, "Playing as a guest");
    // Opening the page starts no sign-in of its own.
    Frames(20);
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, guest.UserId);

    InputField* email = s.accountPage->login->emailField.get();
    InputField* password = s.accountPage->login->passField.get();
    ASSERT_NE(email, nullptr);
    email->SetText("climber@example.com");
    password->SetText("tall-tower-42");
    s.accountPage->login->RegisterEmail();
    Frames(150);

    const std::optional<AuthUser> user = hub->auth().CurrentUser();
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->IsAnonymous);
    EXPECT_EQ(s.accountPage->accountText->text, "Signed in: climber@example.com");
    EXPECT_TRUE(Ok(DatabaseReference(&hub->database(), {"Users", user->UserId, "Data"}).GetValueAsync()).Exists());
    // The busy notice and the page close once the account has its record; the game stays.
    EXPECT_FALSE(NoticePanel::Instance()->gameObject().activeSelf());
    EXPECT_FALSE(s.account->activeSelf());
    EXPECT_TRUE(s.root->activeSelf());
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 1);
    EXPECT_TRUE(log.Contains("Game scene already loaded; request ignored"));
}

}  // namespace
}  // namespace kolvant
