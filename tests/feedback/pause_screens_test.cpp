// The built pause panel, countdown and results, played with taps through the UI.
#include <gtest/gtest.h>

#include "engine/input/scripted_input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "feedback/resume_timer.h"
#include "pause_fixture.h"
#include "run/gameplay.h"

namespace kolvant {
namespace {

// Works the panels through simulated taps, so a test covers the button's position, its visibility
// and its wiring together, and not just the method behind it.
class PauseScreensTest : public testing::PausePanelTest {
protected:
    void SetUp() override {
        PausePanelTest::SetUp();
        input = &ScriptedInput::Attach();
        // The dialogs scale in and out at once here.
        Frames(2);
    }
    // The ASSERTs end only this helper and not the calling test, so the checks after a failed tap
    // still run. The button must already be visible, which is why tests run frames after opening a
    // panel.
    void Tap(Button* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->gameObject().activeInHierarchy()) << button->gameObject().name();
        // The centre is found in canvas units and converted to screen pixels, the space in which
        // the tap is given.
        const Vector2 at =
            canvas->CanvasToScreen(button->GetComponent<RectTransform>()->CanvasRect().center());
        // Scheduled for the coming frame, so it must be queued before Frames runs. Three frames
        // leave time for the press, the release and the reaction.
        input->Tap(engine->clock().frameCount + 1, at);
        Frames(3);
    }

    ScriptedInput* input = nullptr;
};

TEST_F(PauseScreensTest, TheTuningButtonOpensTheJumpPageAndResumeStartsTheCountdown) {
    area.brick->_gameState = GameState::GameStart;
    Tap(panels.tuneButton);
    EXPECT_TRUE(panels.settings->paused);
    EXPECT_TRUE(panels.settings->jumpPage->activeInHierarchy());
    EXPECT_EQ(area.brick->_gameState, GameState::GamePaused);
    Tap(panels.resumeButton);
    EXPECT_FALSE(panels.settings->gameObject().activeSelf());
    EXPECT_TRUE(panels.timer->startTimer);
    // The preference exists because the tuning button opened the jump page, and closing that page
    // saves.
    EXPECT_TRUE(PlayerPrefs::HasKey("Vertical"));
}

TEST_F(PauseScreensTest, TheMenuButtonsLeaveTheRunAndPlayAgainRestarts) {
    area.brick->_gameState = GameState::GameStart;
    panels.settings->PanelStatus(0);
    Frames(2);
    Tap(panels.exitButton);
    EXPECT_FALSE(panels.settings->gameObject().activeSelf());
    EXPECT_EQ(screens->calls.back(), "offer hidden");

    // Emptied so that the next check can't be met by an entry left over from leaving the pause
    // panel.
    screens->calls.clear();
    panels.end->OnEndGameResult(3, GameMode::Normal, 1);
    Frames(2);
    Tap(panels.menuButton);
    EXPECT_EQ(screens->calls.back(), "state Menu");
    // The results are opened afresh, as the first button has already left them for the menu.
    panels.end->OnEndGameResult(3, GameMode::Normal, 1);
    Frames(2);
    Tap(panels.playAgainButton);
    EXPECT_EQ(screens->calls.back(), "state Game");
    EXPECT_FALSE(panels.end->endPanel->activeSelf());
}

// Each page's title lies inside its dialog, and the results' rows run into their buttons
// without a hole between them.
TEST_F(PauseScreensTest, TitlesSitInsideTheirDialogsAndTheResultsReadAsOneBlock) {
    auto rectOf = [](const GameObject& o) { return RectTransform::Of(o)->CanvasRect(); };
    auto expectInside = [&](const GameObject& dialog, const std::string& title) {
        const Rect outer = rectOf(dialog);
        // The argument true includes inactive children. The second title below needs this, since
        // the panel is open on its sound page and the jump page is hidden.
        for (Text* t : dialog.GetComponentsInChildren<Text>(true)) {
            if (t->text != title) continue;
            const Rect inner = rectOf(t->gameObject());
            EXPECT_GE(inner.y, outer.y) << title;
            EXPECT_LE(inner.y + inner.height, outer.y + outer.height)
                << title << " sticks out at the top";
            return;
        }
        // Reached when no text matches, so a renamed title fails the test and isn't passed over.
        ADD_FAILURE() << "no title " << title;
    };
    area.brick->_gameState = GameState::GameStart;
    panels.settings->PanelStatus(0);
    Frames(2);
    expectInside(*panels.pauseDialog, "PAUSED");
    expectInside(*panels.pauseDialog, "JUMP");

    panels.end->OnEndGameResult(3, GameMode::Normal, 1);
    Frames(2);
    expectInside(*panels.endDialog, "NORMAL MODE");
    Transform* lastRow = panels.endDialog->transform().Find("BestStreak");
    ASSERT_TRUE(lastRow);
    const Rect button = rectOf(panels.playAgainButton->gameObject());
    // y is a rect's lower edge, so this is the row's bottom less the button's top. A row at 500
    // above a button at 300 with height 100 leaves a gap of 100, which passes.
    EXPECT_LT(rectOf(lastRow->gameObject()).y - (button.y + button.height), 150.0f)
        << "a hole between the rows and the buttons";
}

}  // namespace
}  // namespace kolvant
