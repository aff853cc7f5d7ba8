// The revive offer and the house card drawn offscreen and saved for a person to look at.
#include "ads/ads_screens.h"

#include <cmath>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/house_ad_card.h"
#include "ads/watch_ad.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "run/gameplay.h"
#include "run/palette.h"
#include "services/services_fixture.h"
#include "support/offscreen_capture.h"

namespace kolvant {
namespace {

using testing::ColorsNear;

class AdsScreenshotTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (!testing::OffscreenContext()) GTEST_SKIP() << "no GL context";
        UISystem::Get().SetScreenSize({testing::kShotWidth, testing::kShotHeight});
    }
    /// Saves the frame and returns the colour at the middle of the named object, moved by `offset`.
    Color Save(const std::string& name, const std::string& object, Vector2 offset = {0, 0}) {
        testing::Capture shot(name);
        GameObject* target = GameObject::Find(object);
        return target ? shot.AtObject(*target, offset) : Color::Clear();
    }
};

bool Near(const Color& a, const Color& b) {
    return ColorsNear(a, b);
}

TEST_F(AdsScreenshotTest, TheOfferAndTheCardAreDrawn) {
    GameObject& canvasObject = ui::Canvas("Game").Build();
    ui::Image("Back", Palette::backdropTop).Stretch().Build(&canvasObject.transform());
    GameObject::Create("Ads").AddComponent<AdsManager>();
    WatchAd& offer = BuildRevivePanel(canvasObject.transform());
    BuildHouseAdCard();
    Gameplay& gameplay = GameObject::Create("Gameplay").AddComponent<Gameplay>();
    gameplay.adPanel = &offer;
    offer.gameplay = &gameplay;
    Frames(5);
    gameplay.CheckGameOver();
    engine->RunFor(1.6f, 0.01f);
    EXPECT_TRUE(Near(Save("ads_revive_offer.png", "WATCH AD"), ui::Theme::accent));
    offer.WatchAdButton();
    engine->RunFor(1.0f, 0.01f);
    // The card covers the offer.
    EXPECT_TRUE(Near(Save("ads_house_card.png", "Poster", {-300, 0}), ui::Theme::accentColorMode));
}

}  // namespace
}  // namespace kolvant
