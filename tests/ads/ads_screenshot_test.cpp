// The revive offer and the house card drawn offscreen and saved for a person to look at.
#include "ads/ads_screens.h"

#include <cmath>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/house_ad_card.h"
#include "ads/watch_ad.h"
#include "engine/render/render_context.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "run/gameplay.h"
#include "services/services_fixture.h"

namespace kolvant {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 1170;

class AdsScreenshotTest : public testing::ServicesTest {
protected:
    static void SetUpTestSuite() {
        ContextOptions o;
        o.visible = false;
        o.width = kWidth;
        o.height = kHeight;
        if (!context_) context_ = RenderContext::Create(o).release();
    }
    void SetUp() override {
        ServicesTest::SetUp();
        if (!context_) GTEST_SKIP() << "no GL context";
        UISystem::Get().SetScreenSize({kWidth, kHeight});
    }
    /// Saves the frame and returns the colour at the middle of the named object, moved by `offset`.
    Color Save(const std::string& name, const std::string& object, Vector2 offset = {0, 0}) {
        WorldRenderer& r = context_->renderer();
        r.Render(kWidth, kHeight, false);
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(r.ReadPixels(pixels, w, h));
        const std::string path = std::string(::testing::TempDir()) + name;
        EXPECT_TRUE(r.SaveScreenshot(path)) << path;
        std::printf("screenshot: %s\n", path.c_str());
        GameObject* target = GameObject::Find(object);
        if (!target || w != kWidth || h != kHeight) return Color::Clear();
        const Vector2 at = target->GetComponent<RectTransform>()->CanvasRect().center() + offset;
        const int x = static_cast<int>(at.x * kWidth / 1080.0f);
        const int y = kHeight - 1 - static_cast<int>(at.y * kHeight / 2340.0f);
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return Color::FromBytes(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }
    static RenderContext* context_;
};

RenderContext* AdsScreenshotTest::context_ = nullptr;

bool Near(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) < 0.06f && std::fabs(a.g - b.g) < 0.06f && std::fabs(a.b - b.b) < 0.06f;
}

TEST_F(AdsScreenshotTest, TheOfferAndTheCardAreDrawn) {
    GameObject& canvasObject = ui::Canvas("Game").Build();
    ui::Image("Back", Color::FromBytes(0x12, 0x1A, 0x2E)).Stretch().Build(&canvasObject.transform());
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
