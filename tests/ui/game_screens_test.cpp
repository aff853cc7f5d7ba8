// The menu, the HUD and the dialogs as the scene builds them: their buttons do what the screens
// promise, and a drawn frame of each is saved for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "feedback/kolvanter.h"
#include "run/brick_controller.h"
#include "run/play_area.h"
#include "run/static_strings.h"
#include "services/services.h"
#include "support/screens_shot_test.h"
#include "ui/game_screens.h"
#include "ui/notice_panel.h"
#include "ui/panel_manager.h"
#include "ui/warning.h"
#include "ui_fixture.h"

namespace kolvant {
namespace {

// Builds the screens with callbacks that record what was asked for, so a test can tell which
// button fired and in what order.
class GameScreensTest : public testing::UITest {
protected:
    GameScreens Build() {
        MenuActions actions;
        // The callback itself switches the state to Game, as a real start would, so a test that
        // presses a mode button can go on to check the HUD.
        actions.setGameplayMode = [this](int m) {
            modes.push_back(m);
            PanelManager::Instance()->SetCanvasState("Game");
        };
        actions.startDaily = [this] {
            // The daily start passes no mode, so -1 marks it apart from the 0 and 1 that the other
            // two buttons pass.
            modes.push_back(-1);
            PanelManager::Instance()->SetCanvasState("Game");
        };
        actions.openLeaderboard = [this] { ++leaderboards; };
        return BuildGameScreens(actions, [this] { ++pauses; });
    }
    std::vector<int> modes;
    int leaderboards = 0;
    int pauses = 0;
};

// Presses the menu's buttons in turn. A mode button hides the menu by moving to Game, so the test
// returns to Menu before the next start.
TEST_F(GameScreensTest, MenuButtonsStartModesAndOpenScreens) {
    GameScreens s = Build();
    Frames(1);
    EXPECT_EQ(PanelManager::Instance(), s.manager);
    // An ASSERT, because the state changes below work on these panels by index and mean nothing
    // with another count.
    ASSERT_EQ(s.manager->_panels.size(), 6u);
    EXPECT_TRUE(s.menu.root->activeSelf());
    EXPECT_FALSE(s.hud.top->activeSelf());
    EXPECT_EQ(s.menu.NormalScoreMM->text, "Best : 0");

    s.menu.profileButton->Press();
    EXPECT_EQ(s.manager->selectedPanel, PanelTypes::Profile);
    s.menu.settingsButton->Press();
    EXPECT_EQ(s.manager->selectedPanel, PanelTypes::Settings);
    s.menu.leaderboardButton->Press();
    EXPECT_EQ(leaderboards, 1);
    // One click for each press so far: profile, settings and leaderboard.
    EXPECT_EQ(sound->Count(0, "Click"), 3u);

    s.manager->SetCanvasState("Menu");
    s.menu.colorButton->Press();
    EXPECT_EQ(modes, std::vector<int>{1});
    EXPECT_FALSE(s.menu.root->activeSelf());
    EXPECT_TRUE(s.hud.top->activeSelf());
    EXPECT_TRUE(s.hud.multiplier->activeSelf());
    s.hud.pauseButton->Press();
    EXPECT_EQ(pauses, 1);
    s.manager->SetCanvasState("Menu");
    s.menu.normalButton->Press();
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    s.manager->SetCanvasState("Menu");
    s.menu.dailyButton->Press();
    EXPECT_EQ(modes, (std::vector<int>{1, 0, -1})) << "-1: the Daily run";
}

TEST_F(GameScreensTest, TheTitleHopsEveryFewIdlesAndHidesForARun) {
    GameScreens s = Build();
    Animator* animator = s.menu.titleLogo->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(s.menu.logo, nullptr);
    int hops = 0;
    std::string last = animator->currentState();
    for (int i = 0; i < 2000; ++i) {
        Frames(1);
        // A hop is counted on the frame the state turns into Jump, so a Jump that lasts many
        // frames still counts once.
        if (animator->currentState() != last && animator->currentState() == "Jump") ++hops;
        last = animator->currentState();
    }
    // 20 s of idles of 1.2 s, with a hop after every fourth to sixth.
    EXPECT_GE(hops, 2);
    // Four idles take 4.8 s and six take 7.2 s, so 20 s hold between 2.8 and 4.2 such rounds, less
    // the time of the hops themselves. The bounds 2 and 5 leave room on both sides.
    EXPECT_LE(hops, 5);
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
    s.menu.logo->SetLogoVisible(false);
    EXPECT_FALSE(s.menu.titleLogo->activeSelf());
}

// Both dialogs animate, so the test steps 31 frames after each opening or closing before it relies
// on the result.
TEST_F(GameScreensTest, QuitDialogAndNoticeBoxAreWired) {
    GameScreens s = Build();
    Frames(1);
    PressBack();
    EXPECT_TRUE(s.quit.root->activeSelf());
    Frames(31);
    s.quit.no->Press();
    Frames(31);
    EXPECT_FALSE(s.quit.root->activeSelf());

    ASSERT_EQ(NoticePanel::Instance(), s.notice);
    EXPECT_FALSE(s.notice->gameObject().activeSelf());
    EXPECT_FALSE(s.notice->CloseButton->activeSelf());
    // The second flag says whether the player may dismiss the message; here it is true, so the
    // close button can be pressed.
    s.notice->UpdatePanel(true, true, "Login Failed..");
    Frames(31);
    s.notice->CloseButton->GetComponent<Button>()->Press();
    Frames(31);
    EXPECT_FALSE(s.notice->gameObject().activeSelf());
    EXPECT_EQ(BuildNoticeBox(), s.notice);  // one per process
}

// Before the game scene (no panel manager yet) the box reads the back key itself.
TEST_F(GameScreensTest, WithoutThePanelManagerTheBackKeyClosesOnlyAnError) {
    // Build() is left out on purpose: it would create the panel manager, and the box would no
    // longer be the one to read the key.
    NoticePanel* notice = BuildNoticeBox();
    ASSERT_FALSE(PanelManager::Instance());
    notice->UpdatePanel(true, false, "Loading...Please Wait!");
    Frames(31);
    PressBack();
    Frames(31);
    EXPECT_TRUE(notice->gameObject().activeSelf());
    // The same box is updated while still open. The changed flag alone makes the next back key
    // close it.
    notice->UpdatePanel(true, true, "Login Failed..");
    Frames(31);
    PressBack();
    Frames(31);
    EXPECT_FALSE(notice->gameObject().activeSelf());
}

TEST_F(GameScreensTest, TheUpdateScreenOpensTheStorePage) {
    // The hub's device keeps a history of opened pages, which is how the press can be checked.
    ServiceHub& hub = ServiceHub::Install(*engine);
    GameScreens s = Build();
    s.update.root->SetActive(true);
    Frames(1);
    // Set after the screens are built, so the button has to read the address when pressed, not
    // when created.
    StaticStrings::RateUs = "https://store.example.com/kolvant";
    s.update.updateButton->Press();
    // The address is static and would carry over into later tests. The history holds its own copy,
    // so clearing it before the check is fine.
    StaticStrings::RateUs.clear();
    EXPECT_EQ(hub.device().History().openedUrls,
              std::vector<std::string>{"https://store.example.com/kolvant"});
}

class ScreensScreenshotTest : public testing::ScreensShotTest<GameScreensTest> {
protected:
    static bool Near(const Color& a, const Color& b, float tol = 0.06f) {
        return testing::ColorsNear(a, b, tol);
    }
};

// The menu over the play area, where the brick waits for the first run.
TEST_F(ScreensScreenshotTest, TheMenuLeavesTheWaitingBrickInTheClear) {
    // Set before the play area is built, so the camera projects for the same shape as the picture.
    Camera::SetScreenSize(testing::kShotWidth, testing::kShotHeight);
    PlayArea area = BuildPlayArea();
    GameScreens s = Build();
    Frames(2);
    Shoot("screens_menu_over_play_area.png");

    // The brick with the ring of its shield around it (two world units wide), on the canvas.
    const Vector3 centre = area.camera->WorldToViewportPoint(area.brick->transform().position());
    const Vector3 edge =
        area.camera->WorldToViewportPoint(area.brick->transform().position() + Vector3(1, 1, 0));
    const Vector2 canvasSize{1080, 2340};
    // The low corner mirrors the edge point through the centre. With centre.x 0.5 and edge.x 0.6
    // it lies at 0.4, which on a canvas 1080 wide gives 432 to 648.
    const Vector2 low = Vector2(2 * centre.x - edge.x, 2 * centre.y - edge.y) * canvasSize;
    const Vector2 high = Vector2(edge.x, edge.y) * canvasSize;
    const Rect brick = Rect::MinMax(low, high);
    // Guards the loop below: a brick rectangle shrunk to nothing would overlap no child, and the
    // test would pass without checking anything.
    ASSERT_GT(brick.width, 150.0f);
    for (GameObject* child : s.menu.root->Children()) {
        const RectTransform* rect = RectTransform::Of(*child);
        if (!rect || !child->activeSelf()) continue;
        const Rect overlap = Rect::Intersect(rect->CanvasRect(), brick);
        // Rectangles that are apart or only touch have no positive width and height in common, so
        // either one at zero or below is enough.
        EXPECT_TRUE(overlap.width <= 0 || overlap.height <= 0)
            << child->name() << " covers the brick";
    }
}

// Takes one picture per screen, moving on from the state the last one left. Labels are filled by
// hand, as no run or saved score feeds them here.
TEST_F(ScreensScreenshotTest, MenuAndHud) {
    GameScreens s = Build();
    s.menu.NormalScoreMM->SetText("Best : 128");
    s.menu.ColorScoreMM->SetText("Best : 64");
    s.menu.MenuMoney->SetText("500");
    s.menu.playerName->SetText("Player_4821");
    Frames(2);
    Shoot("screens_menu.png");
    // The mode buttons wear their mode's accent, off the label.
    EXPECT_TRUE(Near(At(*RectTransform::Of(s.menu.normalButton->gameObject()), {-330, 0}),
                     ui::Theme::accent));
    EXPECT_TRUE(Near(At(*RectTransform::Of(s.menu.colorButton->gameObject()), {-330, 0}),
                     ui::Theme::accentColorMode));

    s.menu.colorButton->Press();
    s.hud.scoreLabel->SetText("37");
    s.hud.bottomCount->SetText("x12");
    s.hud.TopCount->SetText("x12");
    // Lowers the mask's upper edge by 40 percent of its height, so the picture shows a state
    // between full and empty.
    s.hud.Mask->SetOffsetMax({0, -s.hud.maskHeight * 0.4f});
    Frames(2);
    Shoot("screens_hud.png");
    EXPECT_FALSE(s.menu.root->activeSelf());

    s.manager->SetCanvasState("Menu");
    s.manager->QuitGame();
    // Longer than the 31 frames the other tests allow for a dialog, so the picture shows it fully
    // open.
    Frames(40);
    Shoot("screens_quit.png");
    // Hidden directly, without its closing animation, so it can't show through in the notice
    // picture.
    s.quit.root->SetActive(false);
    s.notice->UpdatePanel(true, true, "Login Failed..");
    Frames(40);
    Shoot("screens_notice.png");
    // The first flag closes the notice. The 40 frames below cover its closing before the update
    // screen is drawn.
    s.notice->UpdatePanel(false, false, "Successful..");
    s.update.root->SetActive(true);
    Frames(40);
    Shoot("screens_update.png");
}

}  // namespace
}  // namespace kolvant
