// The start-up scene's screens: the loading line, the stop screen, and the login panels.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "player/cloud_data.h"
#include "player/google_manager.h"
#include "player/login_manager.h"
#include "player/startup_screens.h"
#include "player_fixture.h"
#include "support/offscreen_capture.h"

namespace kolvant::testing {
namespace {

// Adds the screens and the sign-in components to the start-up scene of PlayerTest, so the tests
// can press real buttons and read the resulting panels, notices and services.
class StartupScreensTest : public PlayerTest {
protected:
    void BuildStartup() override {
        PlayerTest::BuildStartup();
        // The base call above must come first, because the screen is bound to the loader it
        // creates.
        screen = BuildStartupScreen(*loader);
        GameObject::Create("CloudData").AddComponent<CloudData>();
        GameObject& object = GameObject::Create("Login");
        login = &object.AddComponent<LoginManager>();
        google = &object.AddComponent<GoogleManager>();
        GameObject& canvas = ui::Canvas("LoginCanvas").Build();
        // Built last, since its buttons are tied to the two managers created just before.
        loginScreen = BuildLoginScreen(canvas.transform(), *login, google.get());
    }

    StartupScreen screen;
    LoginScreen loginScreen;
    Ref<LoginManager> login;
    Ref<GoogleManager> google;
};

TEST_F(StartupScreensTest, TheLoadingLineGivesWayToTheReasonAndAQuitButton) {
    // Set before Start, so the loader's dependency check finds it.
    hub->dependencyStatus = DependencyStatus::UnavailableUpdateRequired;
    Start();
    Frames(1);
    ASSERT_TRUE(screen.status);
    // A prefix test: rfind from position 0 matches only at the start, so text after "Loading" may
    // vary. After this one frame the check has not answered yet; five more bring the failure
    // panel.
    EXPECT_EQ(screen.status->statusText->text.rfind("Loading", 0), 0u);
    EXPECT_FALSE(screen.status->failurePanel->activeSelf());
    Frames(5);
    EXPECT_TRUE(screen.status->failurePanel->activeSelf());
    EXPECT_FALSE(screen.status->statusText->gameObject().activeSelf());
    EXPECT_NE(screen.status->failureText->text.find("UnavailableUpdateRequired"),
              std::string::npos);
    screen.quitButton->onClick.Invoke();
    EXPECT_TRUE(Application::isQuitRequested());
}

TEST_F(StartupScreensTest, TheLoginPanelsDriveTheSignInFlows) {
    // Makes the guest sign-in fail. Otherwise it would complete without any input and the login
    // panels would not be needed.
    hub->controls().Inject("auth.signInAnonymously", InjectedFailure::Fault, 0, "no guests");
    Start();
    Frames(5);
    EXPECT_TRUE(loginScreen.FirstPanel->activeSelf());
    loginScreen.toRegisterButton->onClick.Invoke();
    EXPECT_FALSE(loginScreen.FirstPanel->activeSelf());
    EXPECT_TRUE(loginScreen.SecondPanel->activeSelf());

    loginScreen.emailField->SetText("ann@example.com");
    loginScreen.registerButton->onClick.Invoke();
    // Comparing the whole list also shows that the failed guest sign-in raised no error notice of
    // its own.
    EXPECT_EQ(notice->Errors(), std::vector<std::string>{"Missing Password!"});

    loginScreen.passField->SetText("correct horse");
    loginScreen.registerButton->onClick.Invoke();
    // Enough frames for the whole chain of delayed answers, from registration to the scene change.
    Frames(40);
    EXPECT_EQ(ActiveScene(), 1) << "registered, signed in, first record written, game scene";
    EXPECT_EQ(hub->auth().CurrentUser().value().Email, "ann@example.com");
}

TEST_F(StartupScreensTest, TheLoginPanelLeavesTheLoadingLineWhole) {
    // Set before the scene is built, so both rectangles are measured at the size of the
    // screenshot.
    UISystem::Get().SetScreenSize({kShotWidth, kShotHeight});
    hub->controls().Inject("auth.signInAnonymously", InjectedFailure::Fault, 0, "no guests");
    Start();
    Frames(2);
    const Rect line = RectTransform::Of(screen.status->statusText->gameObject())->CanvasRect();
    const Rect panel = RectTransform::Of(*loginScreen.root)->CanvasRect();
    const Rect overlap = Rect::Intersect(line, panel);
    // One non-positive side is enough for the rectangles to be apart. Edges that just touch give a
    // height of 0 and pass.
    EXPECT_TRUE(overlap.width <= 0 || overlap.height <= 0)
        << "the panel covers " << overlap.height << " units of the line";
    EXPECT_GE(panel.y, 0.0f) << "the panel's foot is off the screen";
    // The picture needs an offscreen context; the layout checks above hold without one.
    if (OffscreenContext()) {
        Capture shot("startup_login.png");
        EXPECT_TRUE(shot.ok());
    }
}

}  // namespace
}  // namespace kolvant::testing
