// The game scene's panels as a player meets them: the back key during and after a death, the
// revive offer's opening and its endings, the notice over the results, and the back key on
// every dialog and screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/watch_ad.h"
#include "engine/core/game_object.h"
#include "engine/input/scripted_input.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "feedback/end_panel.h"
#include "feedback/in_game_setting.h"
#include "feedback/resume_timer.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "scene_game.h"
#include "scenes/run_recorder.h"
#include "settings/accessibility_setting.h"
#include "settings/account_page.h"
#include "settings/rate_us.h"
#include "settings/settings.h"
#include "social/user_profile.h"
#include "support/engine_fixture.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"
#include "ui/text_animate.h"
#include "ui/warning.h"

namespace kolvant {
namespace {

using testing::kSceneFrame;
using testing::kSceneHeight;

class PanelsFlowTest : public ::testing::Test {
protected:
    void Start(uint32_t seed, const ServiceSettings* settings = nullptr) {
        engine = testing::MakeGameEngine(seed, {}, settings);
        ASSERT_TRUE(testing::ReachGameScene(*engine));
        engine->RunFor(0.5f, kSceneFrame);
        director = Gameplay::Instance();
        panels = PanelManager::Instance();
        ASSERT_TRUE(director && panels);
        brick = director->controller.get();
        offer = GameObject::FindObjectOfType<WatchAd>(true);
        pause = GameObject::FindObjectOfType<InGameSetting>(true);
        results = GameObject::FindObjectOfType<EndPanel>(true);
        notice = NoticePanel::Instance();
        ASSERT_TRUE(brick && offer && pause && results && results->endPanel && notice);
        input = &ScriptedInput::Attach();
    }

    int64_t Frame() const { return static_cast<int64_t>(engine->clock().frameCount); }
    void Step(int frames = 1) { engine->StepFrames(frames, kSceneFrame); }
    void Back() {
        input->KeyPress(Frame() + 1, KeyCode::Back);
        Step();
    }

    /// Starts a Normal run and lets the brick fall to its death; steps until it has died.
    void PlayAndDie() {
        director->SetGameplayMode(0);
        Step();
        brick->HandleInput({10, kSceneHeight / 2.0f});
        ASSERT_EQ(brick->_gameState, GameState::GameStart);
        for (int i = 0; i < 600 && brick->_gameState != GameState::GameOver; ++i) Step();
        ASSERT_EQ(brick->_gameState, GameState::GameOver);
    }
    /// Steps until the offer's countdown runs.
    void UntilCounting() {
        for (int i = 0; i < 400 && !offer->startTimer; ++i) Step();
        ASSERT_TRUE(offer->startTimer);
    }

    bool PauseOpen() const { return pause->gameObject().activeInHierarchy(); }
    bool OfferOpen() const { return offer->gameObject().activeInHierarchy(); }
    bool ResultsOpen() const { return results->endPanel->activeInHierarchy(); }
    bool NoticeOpen() const { return notice->gameObject().activeInHierarchy(); }
    /// The run's modal panels on screen at once.
    int OpenRunPanels() const { return int(PauseOpen()) + int(OfferOpen()) + int(ResultsOpen()); }
    std::string CountDownText() const {
        const Text* text = offer->TimerCountDown->gameObject().GetComponent<Text>();
        return text ? text->text : std::string();
    }

    /// The active button with this label.
    static Button* Labelled(const std::string& label) {
        for (Button* button : GameObject::FindObjectsOfType<Button>()) {
            const Text* text = button->gameObject().GetComponentInChildren<Text>();
            if (text && text->text == label && button->gameObject().activeInHierarchy())
                return button;
        }
        return nullptr;
    }

    LogCapture log;
    std::unique_ptr<Engine> engine;
    Gameplay* director = nullptr;
    PanelManager* panels = nullptr;
    BrickController* brick = nullptr;
    WatchAd* offer = nullptr;
    InGameSetting* pause = nullptr;
    EndPanel* results = nullptr;
    NoticePanel* notice = nullptr;
    ScriptedInput* input = nullptr;
};

TEST_F(PanelsFlowTest, TheBackKeyNeverPausesADeadRun) {
    Start(11);
    PlayAndDie();
    // Presses through the whole death sequence, the first in the frame after the death.
    const double died = engine->clock().time;
    for (double at : {0.0, 0.3, 1.0, 1.8}) {
        while (engine->clock().time - died < at) Step();
        Back();
        Step(3);
        EXPECT_FALSE(PauseOpen()) << at;
        EXPECT_FALSE(pause->paused) << at;
        EXPECT_EQ(brick->_gameState, GameState::GameOver) << at;
    }
    // The offer opens as if nothing had been pressed, counts down and leads to the results,
    // with never two of the run's panels open at once.
    UntilCounting();
    while (!ResultsOpen() && engine->clock().time - died < 12) {
        Step();
        ASSERT_LE(OpenRunPanels(), 1);
    }
    ASSERT_TRUE(ResultsOpen());
    engine->RunFor(1.0f, kSceneFrame);
    EXPECT_EQ(OpenRunPanels(), 1);

    // Playing again starts a run with nothing left open over it.
    Button* again = Labelled("PLAY AGAIN");
    ASSERT_TRUE(again);
    again->Press();
    engine->RunFor(1.0f, kSceneFrame);
    EXPECT_EQ(panels->selectedPanel, PanelTypes::Game);
    EXPECT_EQ(brick->_gameState, GameState::Idle);
    EXPECT_EQ(OpenRunPanels(), 0);
    // And in play the back key pauses as before.
    brick->HandleInput({10, kSceneHeight / 2.0f});
    Step(2);
    Back();
    Step(40);
    EXPECT_TRUE(PauseOpen());
    EXPECT_EQ(brick->_gameState, GameState::GamePaused);
}

TEST_F(PanelsFlowTest, TheReviveOfferShowsItsTimeFromItsFirstFrameAndGoesWithTheAdvert) {
    Start(19);
    // Every frame of an opening, from the first, shows the whole time and a full bar.
    auto expectFullWhileOpening = [this](const char* which) {
        for (int i = 0; i < 400 && !OfferOpen(); ++i) Step();
        ASSERT_TRUE(OfferOpen()) << which;
        int frames = 0;
        for (; !offer->startTimer && frames < 100; ++frames) {
            EXPECT_TRUE(offer->TimerPanel->activeInHierarchy()) << which << " frame " << frames;
            EXPECT_EQ(CountDownText(), "5") << which << " frame " << frames;
            EXPECT_FLOAT_EQ(offer->TimerBar->fillAmount(), 1.0f) << which << " frame " << frames;
            Step();
        }
        EXPECT_GT(frames, 10) << which << ": the pop-up took its time";
    };

    PlayAndDie();
    expectFullWhileOpening("first offer");
    // Watch the advert when the offer is down to its last two seconds.
    while (offer->currentTime > 1.5f) Step();
    Step(2);
    ASSERT_EQ(CountDownText(), "2");
    offer->WatchAdButton();
    MobileAds& ads = ServiceHub::Find()->ads();
    for (int i = 0; i < 1000 && !(ads.ShowingCard() && ads.ShowingCard()->rewardEarned); ++i)
        Step();
    ASSERT_TRUE(ads.ShowingCard() && ads.ShowingCard()->rewardEarned);
    // Closed the moment the reward is earned, the advert leaves the revived run behind it,
    // with nothing of the offer left to shrink away.
    ASSERT_TRUE(ads.CloseCard());
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(OfferOpen()) << "frame " << i;
        Step();
    }
    EXPECT_EQ(director->currentLives, 1);
    EXPECT_EQ(brick->_gameState, GameState::Idle);

    // The second offer opens with its whole time too, not with the first one's "2".
    brick->HandleInput({10, kSceneHeight / 2.0f});
    for (int i = 0; i < 600 && brick->_gameState != GameState::GameOver; ++i) Step();
    ASSERT_EQ(brick->_gameState, GameState::GameOver);
    expectFullWhileOpening("second offer");
}

TEST_F(PanelsFlowTest, AnAdvertThatCannotBeShownIsToldOverTheResultsUntilClosed) {
    ServiceSettings settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    settings.rewardedFillRate = 0;
    Start(23, &settings);
    PlayAndDie();
    UntilCounting();
    offer->WatchAdButton();
    for (int i = 0; i < 100 && !ResultsOpen(); ++i) Step();
    ASSERT_TRUE(ResultsOpen());
    EXPECT_FALSE(ServiceHub::Find()->ads().ShowingCard());

    // The results' record update refreshes the profile; the notice stays for the player.
    engine->RunFor(3.0f, kSceneFrame);
    ASSERT_TRUE(NoticeOpen());
    EXPECT_EQ(notice->NoticeText->text, "Ad Unavailable, try again later.");
    EXPECT_TRUE(notice->CloseButton->activeSelf());
    EXPECT_TRUE(ResultsOpen());
    EXPECT_EQ(director->currentLives, 2) << "no revive spent";
    // It is drawn over the results.
    const std::vector<Canvas*> order = UISystem::Get().CanvasesInOrder();
    const Canvas* noticeCanvas = notice->gameObject().GetComponentInParent<Canvas>();
    const Canvas* resultsCanvas = results->gameObject().GetComponentInParent<Canvas>();
    auto at = [&order](const Canvas* c) {
        return std::find(order.begin(), order.end(), c) - order.begin();
    };
    EXPECT_GT(at(noticeCanvas), at(resultsCanvas));

    // A later busy notice is still closed by a refresh.
    notice->ClosePanel();
    engine->RunFor(0.5f, kSceneFrame);
    ASSERT_FALSE(NoticeOpen());
    NoticeBox::ShowProgress("Updating User Profile...");
    GameObject::FindObjectOfType<UserProfile>(true)->UpdateFields();
    engine->RunFor(0.5f, kSceneFrame);
    EXPECT_FALSE(NoticeOpen());
}

// The bot closes the notice over the results as a player would, before it plays again.
TEST_F(PanelsFlowTest, TheBotClosesTheNoticeOverTheResultsBeforePlayingAgain) {
    ServiceSettings settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    settings.rewardedFillRate = 0;
    SceneOptions scenes;
    scenes.autoplay = true;
    engine = testing::MakeGameEngine(37, scenes, &settings);
    ASSERT_TRUE(testing::ReachGameScene(*engine));
    RunRecorder* recorder = GameObject::FindObjectOfType<RunRecorder>(true);
    ASSERT_TRUE(recorder && NoticePanel::Instance());
    bool told = false;
    for (int i = 0; i < 6000 && recorder->runs == 0; ++i) {
        engine->Step(kSceneFrame);
        told = told || NoticePanel::Instance()->ShowsError();
    }
    ASSERT_EQ(recorder->runs, 1);
    EXPECT_TRUE(told) << "the offer was taken and failed";
    engine->RunFor(3.0f, kSceneFrame);
    EXPECT_EQ(PanelManager::Instance()->selectedPanel, PanelTypes::Game);
    EXPECT_FALSE(NoticePanel::Instance()->gameObject().activeSelf());
}

// The back key closes the topmost dialog or screen, as its own close button would.
TEST_F(PanelsFlowTest, TheBackKeyClosesTheTopmostDialogOrScreenOfTheMenu) {
    Start(29);
    Settings* settings = GameObject::FindObjectOfType<Settings>(true);
    UserProfile* profile = GameObject::FindObjectOfType<UserProfile>(true);
    AccountPage* account = GameObject::FindObjectOfType<AccountPage>(true);
    AccessibilitySetting* access = GameObject::FindObjectOfType<AccessibilitySetting>(true);
    RateUs* rate = GameObject::FindObjectOfType<RateUs>(true);
    ASSERT_TRUE(settings && profile && profile->profilePicPanel && account && access && rate);
    auto back = [this] {
        Back();
        engine->RunFor(0.8f, kSceneFrame);
    };
    auto open = [this](const std::string& state) {
        panels->SetCanvasState(state);
        engine->RunFor(0.8f, kSceneFrame);
    };
    GameObject& quit = panels->QuitPanel->gameObject();

    // On the bare menu: the quit question, and a second press hides it.
    back();
    EXPECT_TRUE(quit.activeSelf());
    Back();
    EXPECT_FALSE(quit.activeSelf());

    struct Screen {
        const char* state;
        size_t panel;
    };
    for (Screen screen : {Screen{"Profile", 1}, Screen{"Settings", 2}, Screen{"Leaderboard", 3}}) {
        open(screen.state);
        ASSERT_TRUE(panels->_panels[screen.panel]->activeSelf()) << screen.state;
        back();
        EXPECT_FALSE(panels->_panels[screen.panel]->activeSelf()) << screen.state;
        EXPECT_EQ(panels->selectedPanel, PanelTypes::Menu) << screen.state;
        EXPECT_FALSE(quit.activeSelf()) << screen.state << ": one press, one close";
    }

    // A dialog over a screen goes first, then the screen.
    open("Profile");
    profile->StatusProfilePicPanel(true);
    engine->RunFor(0.5f, kSceneFrame);
    back();
    EXPECT_FALSE(profile->profilePicPanel->activeSelf());
    EXPECT_TRUE(panels->_panels[1]->activeSelf());
    back();
    EXPECT_FALSE(panels->_panels[1]->activeSelf());

    struct Page {
        const char* name;
        std::function<void()> open;
        std::function<bool()> shown;
    };
    const Page pages[] = {
        {"about", [settings] { settings->OpenAboutGame(true); },
         [settings] { return settings->AboutGame->activeSelf(); }},
        {"credits", [settings] { settings->OpenCredits(true); },
         [settings] { return settings->Credits->activeSelf(); }},
        {"account", [account] { account->OpenPage(true); },
         [account] { return account->gameObject().activeSelf(); }},
        {"accessibility", [access] { access->OpenPage(true); },
         [access] { return access->gameObject().activeSelf(); }},
        {"sign-out question", [settings] { settings->SignOutUser(); },
         [settings] { return settings->WarningPanel->gameObject().activeSelf(); }},
    };
    for (const Page& page : pages) {
        open("Settings");
        page.open();
        engine->RunFor(0.5f, kSceneFrame);
        ASSERT_TRUE(page.shown()) << page.name;
        back();
        EXPECT_FALSE(page.shown()) << page.name;
        EXPECT_TRUE(panels->_panels[2]->activeSelf()) << page.name << ": the settings stay";
        back();
        EXPECT_FALSE(panels->_panels[2]->activeSelf()) << page.name;
    }

    // The rating prompt over the menu, then an error notice over everything.
    rate->gameObject().SetActive(true);
    engine->RunFor(0.5f, kSceneFrame);
    back();
    EXPECT_FALSE(rate->gameObject().activeSelf());
    EXPECT_FALSE(quit.activeSelf());
    NoticeBox::ShowError("Login Failed..");
    engine->RunFor(0.5f, kSceneFrame);
    back();
    EXPECT_FALSE(NoticeOpen());
    EXPECT_FALSE(quit.activeSelf());

    // A busy notice cannot be closed, and keeps the key from the screen beneath.
    open("Settings");
    NoticeBox::ShowProgress("Loading...Please Wait!");
    back();
    EXPECT_TRUE(NoticeOpen());
    EXPECT_TRUE(panels->_panels[2]->activeSelf());
    NoticeBox::Close();
    engine->RunFor(0.5f, kSceneFrame);
    back();
    EXPECT_FALSE(panels->_panels[2]->activeSelf());
}

TEST_F(PanelsFlowTest, TheBackKeyInARunPausesAndClosesTheRunsPanelsInTurn) {
    ServiceSettings settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
    settings.rewardedFillRate = 0;
    Start(31, &settings);
    // In play: pause, and resume.
    director->SetGameplayMode(1);
    Step();
    brick->HandleInput({10, kSceneHeight / 2.0f});
    Step(2);
    Back();
    engine->RunFor(0.5f, kSceneFrame);
    ASSERT_TRUE(PauseOpen());
    Back();
    engine->RunFor(0.5f, kSceneFrame);
    EXPECT_FALSE(PauseOpen());
    EXPECT_EQ(brick->_gameState, GameState::GameTimer);

    // The offer: the key declines it, and the results follow.
    for (int i = 0; i < 1500 && !OfferOpen(); ++i) Step();
    UntilCounting();
    Back();
    engine->RunFor(1.0f, kSceneFrame);
    EXPECT_FALSE(OfferOpen());
    ASSERT_TRUE(ResultsOpen());
    EXPECT_FALSE(PauseOpen());
    Button* menu = Labelled("MENU");
    ASSERT_TRUE(menu);
    menu->Press();
    engine->RunFor(1.0f, kSceneFrame);
    ASSERT_FALSE(ResultsOpen());

    // With no advert to show: the notice over the results closes first, then the results.
    PlayAndDie();
    UntilCounting();
    offer->WatchAdButton();
    engine->RunFor(1.0f, kSceneFrame);
    ASSERT_TRUE(NoticeOpen() && ResultsOpen());
    Back();
    engine->RunFor(1.0f, kSceneFrame);
    EXPECT_FALSE(NoticeOpen());
    EXPECT_TRUE(ResultsOpen());
    Back();
    engine->RunFor(1.5f, kSceneFrame);
    EXPECT_FALSE(ResultsOpen());
    EXPECT_EQ(panels->selectedPanel, PanelTypes::Menu);
    EXPECT_FALSE(panels->QuitPanel->gameObject().activeSelf());
}

// A mode button left uncovered by a screen sliding over the menu starts no run: it would be
// played under the screen, or sent back to the menu when the screen's slide-out ends.
TEST_F(PanelsFlowTest, TheModeButtonsStartNoRunWhileAScreenSlidesOverTheMenu) {
    Start(41);
    Settings* settings = GameObject::FindObjectOfType<Settings>(true);
    ASSERT_TRUE(settings);
    auto menuButton = [this](const std::string& label) -> Button* {
        for (Button* button : panels->_panels[0]->GetComponentsInChildren<Button>()) {
            const Text* text = button->gameObject().GetComponentInChildren<Text>();
            if (text && text->text == label) return button;
        }
        return nullptr;
    };
    Button* color = menuButton("COLOR");
    Button* normal = menuButton("NORMAL");
    ASSERT_TRUE(color && normal);

    // While the board slides in, and while it slides out again.
    settings->OpenLeaderboardPanel(true);
    Step(5);
    color->Press();
    engine->RunFor(0.8f, kSceneFrame);
    EXPECT_EQ(panels->selectedPanel, PanelTypes::Leaderboard);
    Back();
    Step(5);
    normal->Press();
    engine->RunFor(1.0f, kSceneFrame);
    EXPECT_EQ(panels->selectedPanel, PanelTypes::Menu);
    EXPECT_FALSE(panels->_panels[3]->activeSelf());
    EXPECT_EQ(brick->_gameState, GameState::Idle);
    EXPECT_FALSE(panels->_panels[4]->activeSelf());

    // From the bare menu the button starts the run.
    normal->Press();
    Step();
    EXPECT_EQ(panels->selectedPanel, PanelTypes::Game);
    brick->HandleInput({10, kSceneHeight / 2.0f});
    EXPECT_EQ(brick->_gameState, GameState::GameStart);
}

// A run still waiting for its first tap can be paused; a tap while the panel shrinks away starts
// the run, which the panel's closing, and its menu button pressed meanwhile, leave in play
// rather than handing it to the resume countdown or the menu while the brick already flies.
TEST_F(PanelsFlowTest, ARunStartedWhileThePausePanelClosesStaysInPlay) {
    Start(43);
    director->SetGameplayMode(0);
    Step();
    ASSERT_EQ(brick->_gameState, GameState::Idle);
    Back();
    engine->RunFor(0.5f, kSceneFrame);
    ASSERT_TRUE(PauseOpen());
    Back();
    Step(3);
    ASSERT_TRUE(PauseOpen()) << "still shrinking away";
    brick->HandleInput({10, kSceneHeight / 2.0f});
    ASSERT_EQ(brick->_gameState, GameState::GameStart);
    // Its menu button, pressed as it shrinks, leaves the run where it is.
    Button* menu = Labelled("MENU");
    ASSERT_TRUE(menu);
    menu->Press();
    ResumeTimer* countdown = GameObject::FindObjectOfType<ResumeTimer>(true);
    ASSERT_TRUE(countdown);
    for (int i = 0; i < 50; ++i) {
        Step();
        EXPECT_EQ(brick->_gameState, GameState::GameStart) << "frame " << i;
        EXPECT_FALSE(countdown->startTimer) << "frame " << i;
    }
    EXPECT_FALSE(PauseOpen());
    EXPECT_FALSE(pause->paused);
    EXPECT_EQ(panels->selectedPanel, PanelTypes::Game);
}

}  // namespace
}  // namespace kolvant
