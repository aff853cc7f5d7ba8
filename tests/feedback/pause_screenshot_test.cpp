// The pause panel's jump page, the countdown and the results drawn offscreen and saved for a
// person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/render_context.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "feedback/resume_timer.h"
#include "pause_fixture.h"

namespace kolvant {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 1170;

bool Near(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) < 0.06f && std::fabs(a.g - b.g) < 0.06f &&
           std::fabs(a.b - b.b) < 0.06f;
}

class PauseScreenshotTest : public testing::PausePanelTest {
protected:
    static void SetUpTestSuite() {
        ContextOptions o;
        o.visible = false;
        o.width = kWidth;
        o.height = kHeight;
        if (!context_) context_ = RenderContext::Create(o).release();
    }
    void SetUp() override {
        PausePanelTest::SetUp();
        if (!context_) GTEST_SKIP() << "no GL context";
        UISystem::Get().SetScreenSize({kWidth, kHeight});
    }
    /// Saves the frame and returns the colour at the middle of `object`, moved by `offset`.
    Color Save(const std::string& name, const GameObject& object, Vector2 offset = {0, 0}) {
        WorldRenderer& r = context_->renderer();
        r.Render(kWidth, kHeight, false);
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(r.ReadPixels(pixels, w, h));
        const std::string path = std::string(::testing::TempDir()) + name;
        EXPECT_TRUE(r.SaveScreenshot(path)) << path;
        std::printf("screenshot: %s\n", path.c_str());
        if (w != kWidth || h != kHeight) return Color::Clear();
        const Vector2 at = object.GetComponent<RectTransform>()->CanvasRect().center() + offset;
        const int x = static_cast<int>(at.x * kWidth / 1080.0f);
        const int y = kHeight - 1 - static_cast<int>(at.y * kHeight / 2340.0f);
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return Color::FromBytes(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }
    static RenderContext* context_;
};

RenderContext* PauseScreenshotTest::context_ = nullptr;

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

}  // namespace
}  // namespace kolvant
