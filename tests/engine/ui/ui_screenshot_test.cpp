// One panel with every control, drawn through an offscreen GL context and saved as a PNG for a
// person to look at; a few pixels are checked so a broken canvas fails here too.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_graphic.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "support/engine_fixture.h"
#include "support/offscreen_capture.h"

namespace kolvant {
namespace {

// Holds the one capture that the pixel checks read from.
class UIScreenshotTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The skip returns from SetUp at once and the test body does not run, so a machine without
        // a GL context reports a skip, not a failure.
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        // The window takes the size of the capture, so the layout and the saved picture agree.
        UISystem::Get().SetScreenSize({testing::kShotWidth, testing::kShotHeight});
    }

    // Takes canvas units, so the checks can use CanvasRect() values directly, whatever the size of
    // the picture.
    Color At(Vector2 canvasPoint) const { return shot_.AtCanvas(canvasPoint); }

    testing::Capture shot_;
};

bool Near(const Color& a, const Color& b) {
    return testing::ColorsNear(a, b);
}

// The tree is built first, the rows and the text are added through the bound pointers, and only
// then is the picture taken. The checks read one or two points for some of the controls; the rest
// is left to the eye.
TEST_F(UIScreenshotTest, PanelWithEveryControl) {
    ScrollRect* list = nullptr;
    Slider* slider = nullptr;
    InputField* field = nullptr;
    Image *radial = nullptr, *bar = nullptr;
    const Color backdrop = Color::FromBytes(0x0A, 0x0E, 0x1A);
    ui::Canvas()
        .Children({
            ui::Image("Backdrop", backdrop).Stretch(),
            ui::Panel("Panel").Size(980, 2200).Children({
                ui::Label("Settings", ui::Theme::titleSize)
                    .Anchor({0.5f, 1})
                    .Pos(0, -110)
                    .Size(900, 130),
                ui::Button("Play").Anchor({0.5f, 1}).Pos(0, -280),
                ui::Button("Disabled").Anchor({0.5f, 1}).Pos(0, -450).Interactable(false),
                ui::Label("Music", ui::Theme::labelSize, ui::Theme::textDim)
                    .Anchor({0, 1})
                    .Pivot({0, 0.5f})
                    .Pos(60, -600)
                    .Size(300, 60),
                ui::Slider(0, 1, 0.4f).Anchor({0.5f, 1}).Pos(130, -600).Size(600, 120).Bind(slider),
                ui::Label("Vibration", ui::Theme::labelSize, ui::Theme::textDim)
                    .Anchor({0, 1})
                    .Pivot({0, 0.5f})
                    .Pos(60, -740)
                    .Size(300, 60),
                ui::Toggle(true).Anchor({0.5f, 1}).Pos(0, -740),
                ui::Toggle(false).Anchor({0.5f, 1}).Pos(250, -740),
                ui::InputField("Your name", 12).Anchor({0.5f, 1}).Pos(0, -900).Bind(field),
                ui::Image("Radial", ui::Theme::accentColorMode)
                    .Anchor({0, 1})
                    .Pos(200, -1100)
                    .Size(200, 200)
                    .With<Image>([](Image& i) {
                        // The circle shape gives a round outline, and the radial fill cuts a
                        // sector out of it from the top: 0.7 of a turn is 252 degrees.
                        i.sprite = Sprite::Shape(SpriteShape::Circle);
                        i.type = ImageType::Filled;
                        i.fillMethod = FillMethod::Radial360;
                        i.fillOrigin = FillOrigin::Top;
                        i.SetFillAmount(0.7f);
                    })
                    .Bind(radial),
                ui::Image("Bar", ui::Theme::accent, 20)
                    .Anchor({0, 1})
                    .Pivot({0, 0.5f})
                    .Pos(400, -1100)
                    .Size(500, 60)
                    .With<Image>([](Image& i) {
                        // A horizontal fill of 0.6 lights 300 of the bar's 500 units, which the
                        // two probes further down fall on either side of.
                        i.type = ImageType::Filled;
                        i.fillMethod = FillMethod::Horizontal;
                        i.SetFillAmount(0.6f);
                    })
                    .Bind(bar),
                ui::Mask("Mask")
                    .Anchor({0, 1})
                    .Pivot({0, 0.5f})
                    .Pos(400, -1180)
                    .Size(500, 40)
                    .Children({
                        ui::Label("x12", 80, ui::Theme::accentColorMode).Size(500, 100),
                    }),
                ui::ScrollView("List", 16)
                    .Anchor({0.5f, 0})
                    .Pivot({0.5f, 0})
                    .Pos(0, 60)
                    .Size(900, 820)
                    .Bind(list),
            }),
        })
        .Build();
    // Rows belong under the view's content object: that is what scrolls, while the view itself
    // stays in place.
    GameObject& content = *ui::ScrollContent(list->gameObject());
    // Eight rows of 120 need 960 units even without gaps, more than the view's 820, so the picture
    // also shows how the list cuts off its overflow.
    for (int i = 0; i < 8; ++i) {
        ui::Panel("Row", ui::Theme::track, 24)
            .Preferred(-1, 120)
            .Children({
                ui::Label(std::to_string(i + 1) + "   Player_" + std::to_string(1000 + i * 37))
                    .Stretch(),
            })
            .Build(&content.transform());
    }
    // Set after the build so that the picture shows a field with text in it.
    field->SetText("Brick");
    // The rows and the text came after Build(), so they need a layout before the capture; without
    // these frames the picture could show them unplaced.
    Frames(2);

    shot_ = testing::Capture("ui_every_control.png");
    // Stops the test here, since the colour checks below mean nothing without a picture.
    ASSERT_TRUE(shot_.ok());

    // The play button's face, the panel, the backdrop outside it.
    RectTransform& play = *RectTransform::Of(*GameObject::Find("Play"));
    Rect pr = play.CanvasRect();
    // 30 units in from the left edge, not the centre, where the caption could cover the face.
    EXPECT_TRUE(Near(At({pr.x + 30, pr.center().y}), ui::Theme::accent));
    // The canvas is at least 1080 × 2340 and the panel 980 × 2200, so the margins are at least 50
    // and 70 wide and (20, 20) is clear of the panel.
    EXPECT_TRUE(Near(At({20, 20}), backdrop));
    // The bar is filled to 60 % of its width.
    Rect br = bar->rectTransform().CanvasRect();
    // Half of the width, 250 units, is inside the 300 lit ones; three quarters, 375, is beyond
    // them.
    EXPECT_TRUE(Near(At({br.x + br.width * 0.5f, br.center().y}), ui::Theme::accent));
    EXPECT_FALSE(Near(At({br.x + br.width * 0.75f, br.center().y}), ui::Theme::accent));
    // The slider's fill runs from the track's start to the value.
    Rect track = RectTransform::Of(*slider->fillRect->gameObject().Parent())->CanvasRect();
    EXPECT_TRUE(Near(At({track.x + track.width * 0.2f, track.center().y}), ui::Theme::accent));
    EXPECT_FALSE(Near(At({track.x + track.width * 0.7f, track.center().y}), ui::Theme::accent));
    // The radial fill starts at the top and runs clockwise: the upper right is lit, the upper
    // left (the last 30 %) is not.
    Rect rr = radial->rectTransform().CanvasRect();
    Vector2 c = rr.center();
    // Up and to the right by 40 is 45 degrees clockwise from the top, or 0.125 of a turn; up and
    // to the left is 315 degrees, or 0.875, past the 0.7 fill. Both lie about 57 units from the
    // centre, inside the circle's radius of 100.
    EXPECT_TRUE(Near(At(c + Vector2(40, 40)), ui::Theme::accentColorMode));
    EXPECT_FALSE(Near(At(c + Vector2(-40, 40)), ui::Theme::accentColorMode));
}

}  // namespace
}  // namespace kolvant
