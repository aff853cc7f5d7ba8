// The settings dialog as the scene builds it, walked button by button on the screens' flow,
// and the account page signing a guest in with e-mail from the game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/scripted_input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/particle_system.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "feedback/comfort_options.h"
#include "feedback/fireworks.h"
#include "player/cloud_data.h"
#include "player/login_manager.h"
#include "run/palette.h"
#include "services/backends_fixture.h"
#include "settings/accessibility_setting.h"
#include "settings/account_page.h"
#include "settings/answer_bubble.h"
#include "settings/quality_setting.h"
#include "settings/rate_us.h"
#include "settings/settings.h"
#include "settings/settings_screens.h"
#include "settings/share_game.h"
#include "settings/vsync_setting.h"
#include "settings_fixture.h"
#include "social/leaderboard_manager.h"
#include "support/screens_shot_test.h"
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
        UISystem::Get().SetScreenSize({1080, 2340});
        input = &ScriptedInput::Attach();
        // The game scene, so that the sign-in flows find it loaded as in the game.
        engine->scenes().Register(1, "Game", [this](Scene&) { BuildScene(); });
        engine->scenes().LoadSceneNow(1);
        boardOpened =
            LeaderboardManager::OnPanelOpen.Add([this](int type) { boardTabs.push_back(type); });
        Frames(1);
    }
    void BuildScene() {
        sound = &GameObject::Create("Sound").AddComponent<testing::RecordingSound>();
        SoundPlayer::SetCurrent(sound);
        games = &GameObject::Create("GameManager").AddComponent<GameManager>();
        screens = BuildGameScreens({}, {});
        Transform& canvas = screens.canvas->transform();
        leaderboard =
            &ui::Empty("Leaderboard").Stretch().Active(false).With<PanelSlide>().Build(&canvas);
        boards = &GameObject::Create("Boards").AddComponent<LeaderboardManager>();
        quality = &GameObject::Create("Quality").AddComponent<QualitySetting>();
        SettingsScreenLinks links;
        links.leaderboardPanel = leaderboard;
        links.leaderboardSlider = leaderboard->GetComponent<PanelSlide>();
        links.quality = quality;
        SettingsInGame inGame = BuildSettingsForGame(canvas, *screens.manager, nullptr, links);
        s = inGame.settings;
        rate = inGame.rate;
        Object::Destroy(*screens.manager->_panels[3]);
        screens.manager->_panels[3] = leaderboard;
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
    // The busy notice and the page close once the account has its record; the game stays.
    void ExpectSignedInFromTheGame(const std::string& line) {
        const std::optional<AuthUser> user = hub->auth().CurrentUser();
        ASSERT_TRUE(user);
        EXPECT_FALSE(user->IsAnonymous);
        EXPECT_EQ(s.accountPage->accountText->text, line);
        EXPECT_TRUE(
            Ok(DatabaseReference(&hub->database(), {"Users", user->UserId, "Data"}).GetValueAsync())
                .Exists());
        EXPECT_FALSE(NoticePanel::Instance()->gameObject().activeSelf());
        EXPECT_FALSE(s.account->activeSelf());
        EXPECT_TRUE(s.root->activeSelf());
        EXPECT_EQ(engine->scenes().activeBuildIndex(), 1);
        EXPECT_TRUE(log.Contains("Game scene already loaded; request ignored"));
    }
    PanelTypes State() const { return screens.manager->selectedPanel; }
    /// What the dialog's answer bubble says; empty while it is hidden.
    std::string Bubble() const {
        const AnswerBubble* answer = s.answer;
        return answer && answer->bubble && answer->bubble->activeSelf() ? answer->answerText->text
                                                                        : std::string();
    }
    /// The notice box shows `text` as an error; the player closes it.
    void ExpectNotice(const std::string& text) {
        NoticePanel* notice = NoticePanel::Instance();
        ASSERT_TRUE(notice && notice->gameObject().activeSelf());
        EXPECT_EQ(notice->NoticeText->text, text);
        ASSERT_TRUE(notice->CloseButton->activeSelf());
        Press(notice->CloseButton->GetComponent<Button>());
        EXPECT_FALSE(notice->gameObject().activeSelf());
    }
    void OpenSettings() { Press(screens.menu.settingsButton); }
    /// Taps the middle of the button as a player would (so nothing may cover it), then lets any
    /// animation end.
    void Press(Button* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->gameObject().activeInHierarchy()) << b->gameObject().name();
        int clicks = 0;
        const EventHandle counted = b->onClick.Add([&clicks] { ++clicks; });
        const RectTransform* rect = RectTransform::Of(b->gameObject());
        const Vector2 at = rect->canvas()->CanvasToScreen(rect->CanvasRect().center());
        input->Tap(engine->clock().frameCount + 1, at);
        Frames(2);
        b->onClick.Remove(counted);
        ASSERT_EQ(clicks, 1) << b->gameObject().name() << " did not take the tap";
        ++presses;
        Frames(40);
    }

    /// Taps the middle of a switch; it flips.
    void Flip(Toggle* t) {
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->gameObject().activeInHierarchy()) << t->gameObject().name();
        const bool was = t->isOn();
        const RectTransform* rect = RectTransform::Of(t->gameObject());
        input->Tap(engine->clock().frameCount + 1,
                   rect->canvas()->CanvasToScreen(rect->CanvasRect().center()));
        Frames(2);
        ASSERT_NE(t->isOn(), was) << t->gameObject().name() << " did not take the tap";
    }

    GameObject* leaderboard = nullptr;
    LeaderboardManager* boards = nullptr;
    QualitySetting* quality = nullptr;
    SettingsScreen s;
    RatePromptScreen rate;
    GameScreens screens;
    EventHandle boardOpened = 0;
    std::vector<int> boardTabs;
    size_t presses = 0;
    ScriptedInput* input = nullptr;
};

TEST_F(SettingsWalkTest, EveryButtonOfTheDialog) {
    OpenSettings();
    EXPECT_EQ(State(), PanelTypes::Settings);
    EXPECT_TRUE(s.root->activeSelf());
    EXPECT_EQ(s.version->text, "Version: " + Application::version());
    EXPECT_EQ(s.settings->leaderboardManager.get(), boards);
    EXPECT_EQ(screens.manager->_panels[2].get(), s.root);
    EXPECT_EQ(screens.manager->ratePanel.get(), static_cast<RatePromptDisplay*>(rate.rateUs));
    EXPECT_GT(leaderboard->transform().GetSiblingIndex(), s.root->transform().GetSiblingIndex());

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

    // Addresses: empty store and more-games addresses open nothing and say so; the privacy page
    // always opens. Every press has its answer on the screen.
    for (Button* button : {s.rateButton, s.moreGamesButton}) {
        Press(button);
        ExpectNotice(Settings::PageUnavailableText);
    }
    EXPECT_TRUE(device().openedUrls.empty());
    StaticStrings::RateUs = "https://store.example.com/kolvant";
    StaticStrings::MoreGames = "https://store.example.com/maker";
    for (Button* button : {s.rateButton, s.moreGamesButton, s.privacyButton}) {
        Press(button);
        EXPECT_EQ(Bubble(), Settings::PageOpenedText) << button->gameObject().name();
    }
    EXPECT_EQ(device().openedUrls,
              (std::vector<std::string>{StaticStrings::RateUs, StaticStrings::MoreGames,
                                        StaticStrings::PrivacyPolicy}));

    Press(s.shareButton);
    EXPECT_EQ(device().shared.size(), 1u);
    EXPECT_EQ(Bubble(), ShareGame::CopiedText);
    Press(s.languageButton);
    EXPECT_EQ(log.Count("Language Changed"), 1u);
    EXPECT_EQ(Bubble(), Settings::LanguageText);
    Press(s.notificationsButton);
    EXPECT_EQ(PlayerPrefs::GetInt(Settings::NotificationsKey), 1);
    EXPECT_EQ(Bubble(), Settings::NotificationsOnText);
    // The answer goes by itself, and the taps beneath it reached their buttons all along.
    Frames(200);
    EXPECT_EQ(Bubble(), "");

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

TEST_F(SettingsWalkTest, RefusalsOfTheDeviceAreShownToo) {
    OpenSettings();
    // An address that is not the web's is never handed to the system.
    StaticStrings::MoreGames = "market://details?id=kolvant";
    Press(s.moreGamesButton);
    ExpectNotice(Settings::PageUnavailableText);
    EXPECT_TRUE(device().openedUrls.empty());
    hub->controls().Inject("device.share", InjectedFailure::Fault);
    Press(s.shareButton);
    ExpectNotice(ShareGame::FailedText);
    EXPECT_TRUE(device().shared.empty());
    // The player says no to notifications: the answer arrives a frame later.
    hub->device().SetPermissionAnswer(Settings::NotificationPermission, false);
    Press(s.notificationsButton);
    EXPECT_EQ(Bubble(), Settings::NotificationsOffText);
    // A second answer replaces the first and stays its own full time.
    Frames(150);
    Press(s.languageButton);
    EXPECT_EQ(Bubble(), Settings::LanguageText);
    Frames(100);
    EXPECT_EQ(Bubble(), Settings::LanguageText);
    // Closing the dialog takes the answer with it.
    Press(s.closeButton);
    OpenSettings();
    EXPECT_EQ(Bubble(), "");
}

// The account page's sign-ins, on each back end.
class AccountPageTest : public testing::OnBackend<SettingsWalkTest> {};
KOLVANT_ON_BOTH_BACKENDS(AccountPageTest);

TEST_P(AccountPageTest, TheAccountPageSignsAGuestInWithEmailWithoutASecondGuest) {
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

    ExpectSignedInFromTheGame("Signed in: climber@example.com");
}

TEST_P(AccountPageTest, TheAccountPageOffersGoogle) {
    SignInGuest();
    OpenSettings();
    Press(s.accountButton);
    Press(s.accountGoogle);
    Frames(200);
    ASSERT_TRUE(hub->auth().CurrentUser());
    EXPECT_EQ(hub->auth().CurrentUser()->ProviderId, "google.com");
    ExpectSignedInFromTheGame("Signed in: " + hub->settings().providerAccounts.front().email);
}

TEST_P(AccountPageTest, AFailedRecordCheckLeavesItsErrorForThePlayer) {
    // An account with its record from another device; this one plays as a guest.
    const AuthUser account =
        Ok(hub->auth().CreateUserWithEmailAndPasswordAsync("climber@example.com", "tall-tower-42"))
            .User;
    Ok(DatabaseReference(&hub->database(), {"Users", account.UserId, "Data"})
           .SetRawJsonValueAsync(R"({"UserData":{"UserName":"Climber"}})"));
    hub->auth().SignOut();
    SignInGuest();
    OpenSettings();
    Press(s.accountButton);
    // The sign-in's check of the record fails, and so does the page's first look; the record is
    // there all the same.
    hub->controls().Inject("database.get", InjectedFailure::Fault, 0, "Injected failure", 2);
    s.accountPage->login->emailField->SetText("climber@example.com");
    s.accountPage->login->passField->SetText("tall-tower-42");
    s.accountPage->login->LoginEmail();
    Frames(1000);
    EXPECT_EQ(hub->auth().CurrentUser()->UserId, account.UserId);
    NoticePanel* notice = NoticePanel::Instance();
    EXPECT_TRUE(notice->gameObject().activeSelf());
    EXPECT_TRUE(notice->CloseButton->activeSelf());
    EXPECT_EQ(notice->NoticeText->text, "Failed To Read Data");
    EXPECT_TRUE(s.account->activeSelf());
}

TEST_F(SettingsWalkTest, TheAccessibilitySwitchesHoldAtOnceAndSurviveARestart) {
    OpenSettings();
    Press(s.accessibilityButton);
    ASSERT_TRUE(s.accessibility->activeSelf());
    // Fresh: the three are off, the refresh is waited for.
    EXPECT_FALSE(s.patternsToggle->isOn());
    EXPECT_FALSE(s.calmToggle->isOn());
    EXPECT_FALSE(s.largeTextToggle->isOn());
    EXPECT_TRUE(s.vsyncToggle->isOn());
    std::vector<bool> vsyncAsked;
    const EventHandle asked =
        VSyncChanged().Add([&vsyncAsked](bool on) { vsyncAsked.push_back(on); });

    const size_t clicks = sound->Count(0, "Click");
    for (Toggle* t : {s.patternsToggle, s.calmToggle, s.largeTextToggle, s.vsyncToggle}) Flip(t);
    VSyncChanged().Remove(asked);
    EXPECT_EQ(sound->Count(0, "Click"), clicks + 4);
    EXPECT_TRUE(Comfort().colourPatterns);
    EXPECT_TRUE(Comfort().calmEffects);
    EXPECT_TRUE(Comfort().largeText);
    EXPECT_FLOAT_EQ(Text::CanvasScale(), AccessibilitySetting::LargeTextScale);
    EXPECT_EQ(vsyncAsked, std::vector<bool>{false});
    for (const char* key :
         {AccessibilitySetting::ColourPatternsKey, AccessibilitySetting::CalmEffectsKey,
          AccessibilitySetting::LargeTextKey})
        EXPECT_EQ(PlayerPrefs::GetInt(key, -1), 1) << key;
    EXPECT_EQ(PlayerPrefs::GetInt(VSYNC_PREF_KEY, -1), 0);
    Press(s.accessibilityClose);
    EXPECT_FALSE(s.accessibility->activeSelf());

    // A new process on the same files: nothing of the last one is left but what was stored.
    Comfort() = {};
    Text::SetCanvasScale(1);
    Restart();
    SoundPlayer::SetCurrent(nullptr);
    UISystem::Get().SetScreenSize({1080, 2340});
    input = &ScriptedInput::Attach();
    engine->scenes().Register(1, "Game", [this](Scene&) { BuildScene(); });
    engine->scenes().LoadSceneNow(1);
    Frames(1);
    EXPECT_TRUE(Comfort().colourPatterns);
    EXPECT_TRUE(Comfort().calmEffects);
    EXPECT_TRUE(Comfort().largeText);
    EXPECT_FLOAT_EQ(Text::CanvasScale(), AccessibilitySetting::LargeTextScale);
    EXPECT_FALSE(LoadVSync());
    OpenSettings();
    Press(s.accessibilityButton);
    EXPECT_TRUE(s.patternsToggle->isOn());
    EXPECT_TRUE(s.calmToggle->isOn());
    EXPECT_TRUE(s.largeTextToggle->isOn());
    EXPECT_FALSE(s.vsyncToggle->isOn());

    // And off again, at once.
    for (Toggle* t : {s.patternsToggle, s.calmToggle, s.largeTextToggle}) Flip(t);
    EXPECT_FALSE(Comfort().colourPatterns || Comfort().calmEffects || Comfort().largeText);
    EXPECT_FLOAT_EQ(Text::CanvasScale(), 1.0f);
}

class SettingsScreenshotTest : public testing::ScreensShotTest<SettingsWalkTest> {
protected:
    static bool Near(const Color& a, const Color& b, float tol = 0.08f) {
        return testing::ColorsNear(a, b, tol);
    }
};

TEST_F(SettingsScreenshotTest, DialogAndPages) {
    OpenSettings();
    s.soundSlider->SetValue(0);
    Frames(2);
    Shoot("settings_dialog.png");
    // The grid buttons wear their colours, off their labels.
    EXPECT_TRUE(Near(At(*RectTransform::Of(s.leaderboardButton->gameObject()), {-130, 0}),
                     ui::Theme::accent));
    EXPECT_TRUE(
        Near(At(*RectTransform::Of(s.resetButton->gameObject()), {-130, 0}), Palette::vermillion));

    // The answer bubble reads dark on its accent, over the dialog's foot.
    Press(s.shareButton);
    Shoot("settings_answer.png");
    const RectTransform& bubble = *RectTransform::Of(*s.answer->bubble);
    const Color fill = At(bubble, {-330, 0});
    EXPECT_TRUE(Near(fill, ui::Theme::accent)) << fill.r << " " << fill.g << " " << fill.b;
    Frames(200);

    Press(s.resetButton);
    Shoot("settings_reset.png");
    Press(s.warningNo);
    Press(s.accountButton);
    Shoot("settings_account.png");
    Press(s.accountClose);
    Press(s.aboutButton);
    Shoot("settings_about.png");
    Press(s.aboutClose);
    Press(s.creditsButton);
    Shoot("settings_credits.png");
    Press(s.creditsClose);
    Press(s.accessibilityButton);
    Shoot("settings_accessibility.png");
    Press(s.accessibilityClose);
    Press(s.closeButton);
    rate.root->SetActive(true);
    Frames(40);
    Shoot("settings_rate.png");
}

}  // namespace
}  // namespace kolvant
