// The pause panel's jump page, the countdown and the results drawn offscreen and saved for a
// person to look at.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "feedback/resume_timer.h"
#include "pause_fixture.h"
#include "support/offscreen_capture.h"

namespace kolvant {
namespace {

bool Near(const Color& a, const Color& b) {
    return testing::ColorsNear(a, b);
}

class PauseScreenshotTest : public testing::PausePanelTest {
protected:
    void SetUp() override {
        PausePanelTest::SetUp();
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        UISystem::Get().SetScreenSize({testing::kShotWidth, testing::kShotHeight});
    }
    /// Saves the frame and returns the colour at the middle of `object`, moved by `offset`.
    Color Save(const std::string& name, const GameObject& object, Vector2 offset = {0, 0}) {
        return testing::Capture(name).AtObject(object, offset);
    }
};

TEST_F(PauseScreenshotTest, TheJumpPageTheCountdownAndTheResultsAreDrawn) {
    InRun();
    panels.settings->PanelStatus(1);
    engine->RunFor(0.5f, 0.01f);
    EXPECT_TRUE(Near(Save("feedback_pause_jump.png", panels.resumeButton->gameObject(), {-280, 0}),
                     ui::Theme::accent));

    panels.settings->PanelStatus(1);
    engine->RunFor(1.5f, 0.01f);
    ASSERT_TRUE(panels.timer->startTimer);
    // The bar's left end is still full half-way through.
    EXPECT_TRUE(
        Near(Save("feedback_resume_countdown.png", panels.timer->TimerBar->gameObject(), {-300, 0}),
             ui::Theme::accent));

    panels.end->OnEndGameResult(42, GameMode::Color, 6);
    engine->RunFor(0.5f, 0.01f);
    EXPECT_TRUE(
        Near(Save("feedback_end_panel.png", panels.playAgainButton->gameObject(), {-280, 0}),
             ui::Theme::accent));
}

TEST_F(PauseScreenshotTest, TheSoundPageIsDrawn) {
    InRun();
    panels.settings->PanelStatus(0);
    engine->RunFor(0.5f, 0.01f);
    EXPECT_TRUE(Near(Save("feedback_pause_sound.png", panels.resumeButton->gameObject(), {-280, 0}),
                     ui::Theme::accent));
}

}  // namespace
}  // namespace kolvant
