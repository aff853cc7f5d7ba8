// A screens test that also takes pictures: the offscreen context (skipped without one), the
// screenshot size, the play area's night backdrop behind the screens, and colour reads by rect.
#pragma once

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "run/palette.h"
#include "support/offscreen_capture.h"

namespace kolvant::testing {

template <class Fixture>
class ScreensShotTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (!OffscreenContext()) GTEST_SKIP() << "no GL context";
        UISystem::Get().SetScreenSize({kShotWidth, kShotHeight});
        // The play area's backdrop stands behind the screens.
        ui::Canvas("Backdrop")
            .With<Canvas>([](Canvas& c) { c.sortingOrder = -10; })
            .Children({ui::Image("Night", Palette::backdrop).Stretch()})
            .Build();
    }
    void Shoot(const std::string& name) {
        shot_ = Capture(name);
        ASSERT_TRUE(shot_.ok());
    }
    /// The opaque colour drawn at the centre of `rt`, moved by `offset` canvas units.
    Color At(const RectTransform& rt, Vector2 offset = {0, 0}) const {
        return shot_.AtCanvas(rt.CanvasRect().center() + offset).WithAlpha(1);
    }

    Capture shot_;
};

}  // namespace kolvant::testing
